#pragma once

#include "sim/answer_xml.h"
#include "sim/device_state.h"

namespace kyr::sim {

// The ok answer to a groom, telling the splice now in effect on the output
// the request named, in the request's own names:
//
//   <splice gige-output-line="1/2o" gige-output-mux="0008" output-program="1">
//     <primary gige-input-line="1/2i" gige-input-mux="000C" input-program="102" />
//     <redundancy gige-input-line="1/2i" gige-input-mux="000D" input-program="103" />
//   </splice>
//
// (the redundancy line only when the output has a redundant input). It is
// how a client sees where a splice went: the console reads only the id and
// the session keys, so the element changes nothing for it.
AnswerXml spliceAnswer(const QString& requestId, const ProgramRef& output, const Splice& splice);

}  // namespace kyr::sim
