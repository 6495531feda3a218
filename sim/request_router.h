#pragma once

#include <optional>

#include "sim/answer_xml.h"
#include "sim/device_state.h"
#include "sim/firmware_quirks.h"
#include "sim/login_reader.h"
#include "sim/xml_tree.h"

namespace kyr::sim {

struct RouterSettings {
    Credentials accepted;
    bool silentGroom = false;              // groom requests take effect but get no answer
    FirmwareQuirks* quirks = nullptr;      // when set, the faults it was given bend the answers
    bool redundancyOnWrongOutput = false;  // --redundancy-wrong-output
};

// The answer to one well-formed request body, chosen by the request's command
// and category. Nothing when the request is to stay unanswered.
std::optional<AnswerXml> answerRequest(const XmlElement& root, DeviceState& state,
                                       const RouterSettings& settings);

}  // namespace kyr::sim
