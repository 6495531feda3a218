#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kyr {

// An HTTP/1.1 message's head cut into its parts, for HAR: the start line's
// three words, the header fields in order, and where the body starts.
struct HttpHead {
    std::string first;   // method, or version of an answer
    std::string second;  // target, or status code
    std::string third;   // version, or reason phrase
    std::vector<std::pair<std::string, std::string>> headers;
    std::size_t size = 0;  // bytes up to and with the empty line
};

// Nothing when the message has no whole head (no CRLF CRLF) or its start
// line does not have three parts.
bool ParseHttpHead(std::string_view message, HttpHead& head);

// The value of the first header of that name (compared without case), or "".
std::string HeaderValue(const HttpHead& head, std::string_view name);

}  // namespace kyr
