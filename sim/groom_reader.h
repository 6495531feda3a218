#pragma once

#include "sim/answer_xml.h"
#include "sim/device_state.h"
#include "sim/xml_tree.h"

namespace kyr::sim {

// A groom request (command "add", category "groom") splices an input program,
// and optionally a redundant one, onto an output program. It needs an open
// session, the protocol version of the dialect its start tags are written in,
// and every id it names.
// `redundancyOnWrongOutput` (--redundancy-wrong-output): the redundant input
// goes onto the output spliced before.
AnswerXml answerGroom(const XmlElement& request, DeviceState& state, bool redundancyOnWrongOutput);

}  // namespace kyr::sim
