#pragma once

#include "sim/answer_xml.h"
#include "sim/device_state.h"
#include "sim/xml_tree.h"

namespace kyr::sim {

// An update request (command "update", category "config") switches the output
// state of one output mux to "active" or "standby". It always declares
// protocol version 5.0, whatever firmware the console has selected.
AnswerXml answerUpdate(const XmlElement& request, DeviceState& state);

}  // namespace kyr::sim
