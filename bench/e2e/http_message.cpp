#include "e2e/http_message.h"

#include <charconv>

namespace kyr::bench {

std::optional<std::size_t> CompleteMessageLength(std::string_view stream) {
    const std::size_t headEnd = stream.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view head = stream.substr(0, headEnd);
    std::size_t length = 0;
    // The header at the start of a line, not the same words inside another
    // header's value (the first line is the start line, never a header).
    constexpr std::string_view kKey = "\r\nContent-Length: ";
    if (const std::size_t at = head.find(kKey); at != std::string_view::npos) {
        const char* first = head.data() + at + kKey.size();
        std::from_chars(first, head.data() + head.size(), length);
    }
    const std::size_t total = headEnd + 4 + length;
    return stream.size() >= total ? std::optional<std::size_t>(total) : std::nullopt;
}

std::string_view BodyOf(std::string_view message) {
    const std::size_t headEnd = message.find("\r\n\r\n");
    return headEnd == std::string_view::npos ? std::string_view() : message.substr(headEnd + 4);
}

}  // namespace kyr::bench
