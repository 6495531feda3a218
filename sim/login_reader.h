#pragma once

#include <QString>

#include "sim/answer_xml.h"
#include "sim/device_state.h"
#include "sim/xml_tree.h"

namespace kyr::sim {

struct Credentials {
    QString user;
    QString password;
};

// A login (command "add", category "login") opens a session when its user
// element carries the configured name and password; only then does the answer
// hold a session element.
AnswerXml answerLogin(const XmlElement& request, DeviceState& state, const Credentials& accepted);

// A logout (command "remove", category "login") ends the session of its sid.
AnswerXml answerLogout(const XmlElement& request, DeviceState& state);

}  // namespace kyr::sim
