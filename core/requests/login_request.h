#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/session_values.h"
#include "requests/time_stamp.h"

namespace kyr {

// A request body and the text the TX pane shows for it.
struct MaskedRequest {
    std::string body;   // what is sent
    std::string shown;  // the body with each byte of the password value (as
                        // written, escaped) replaced by '*'; same length
};

// The login request "G1000". The user and password texts are trimmed (spaces
// only) and escaped; nothing is validated, an empty value is sent empty.
MaskedRequest BuildLoginRequest(std::string_view userText, std::string_view passwordText,
                                std::int16_t firmwareIndex, const LocalTime& now);

// The logout request "G1004", carrying the session id (escaped).
std::string BuildLogoutRequest(const SessionValues& session, std::int16_t firmwareIndex,
                               const LocalTime& now);

}  // namespace kyr
