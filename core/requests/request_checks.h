#pragma once

#include <optional>
#include <string_view>

#include "link/session_values.h"

namespace kyr {

// The message for a login whose User Name or Password holds a character that
// no request can carry (see XmlCanCarry), naming the box; nothing when both
// can go out.
std::optional<std::string_view> LoginValidationMessage(std::string_view user,
                                                       std::string_view password);

// The message for session values from the device that hold a character no
// request can carry; nothing when all three can go out. The requests that
// carry them (logout, groom, output mux update) are not sent then.
std::optional<std::string_view> SessionValidationMessage(const SessionValues& session);

}  // namespace kyr
