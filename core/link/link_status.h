#pragma once

#include <optional>
#include <string_view>

namespace kyr {

// What one status poll makes of the socket's state code.
struct LinkStatus {
    std::string_view text;  // shown in the status label
    bool connected;         // the new value of the connected flag
    bool closeSocket;       // the poll closes the socket (peer closing, error)
};

// The status for a socket state code 0..9; no value for any other code, in
// which case the label is blanked and the flag left as it was.
std::optional<LinkStatus> StatusForSocketState(int state);

}  // namespace kyr

#include <string>

namespace kyr {

// The prompt of the "TCP ERROR" box. The number is written as the classic
// Str() does: a leading space for zero and positive numbers, the minus sign
// in that place for negative ones.
std::string TcpErrorPrompt(std::string_view description, int number);

}  // namespace kyr
