#include "link/link_status.h"

#include <array>

namespace kyr {

std::optional<LinkStatus> StatusForSocketState(int state) {
    static constexpr std::array<LinkStatus, 10> kTable{{
        {"Closed", false, false},
        {"Open", false, false},
        {"Listening", false, false},
        {"Connection pending", false, false},
        {"Resolving host", false, false},
        {"Host resolved", false, false},
        {"Connecting", false, false},
        {"Connected", true, false},
        {"Peer is closing the connection", false, true},
        {"Error", false, true},
    }};
    if (state < 0 || state >= static_cast<int>(kTable.size())) {
        return std::nullopt;
    }
    return kTable[static_cast<std::size_t>(state)];
}

}  // namespace kyr

namespace kyr {

std::string TcpErrorPrompt(std::string_view description, int number) {
    std::string prompt = "Record this error and give it to engineering:  Description= ";
    prompt += description;
    prompt += ".  Error Number=";
    prompt += number < 0 ? "" : " ";
    prompt += std::to_string(number);
    return prompt;
}

}  // namespace kyr
