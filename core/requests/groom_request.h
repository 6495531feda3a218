#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/session_values.h"
#include "requests/time_stamp.h"

namespace kyr {

// The ids of one splice as the service boxes hold them, untrimmed: the source
// service's input and mirror ids, the destination service's output ids, and the
// source service's "Enable Mirror" state.
struct GroomIds {
    std::string inLine, inMux, inProgram, outLine, outMux, outProgram, mirrorLine, mirrorMux,
        mirrorProgram;
    bool mirrorEnabled = false;
};

// The six checks of a splice in order (input line, mux, program of the source;
// output line, mux, program of the destination): the message of the first id
// that is empty after trimming. Then, in the same order and followed by the
// three mirror ids when the mirror is enabled, the message of the first id
// holding a character that no request can carry (see XmlCanCarry). Nothing
// when the splice can be sent.
std::optional<std::string_view> GroomValidationMessage(const GroomIds& ids);

// The groom request body: "G1003" when allOut, else "G1002". The action-defs and
// prog-groom start lines follow the firmware index (an index outside 0..5 is
// written as index 5); the redundancy block only when ids.mirrorEnabled. Ids are
// trimmed (spaces only) and escaped, session values escaped. Does not validate.
std::string BuildGroomRequest(const GroomIds& ids, bool allOut, std::int16_t firmwareIndex,
                              const SessionValues& session, const LocalTime& now);

}  // namespace kyr
