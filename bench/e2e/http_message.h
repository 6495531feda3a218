#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kyr::bench {

// The length of the first whole HTTP message (head, empty line and a body of
// Content-Length bytes) at the start of the stream; nothing while incomplete.
std::optional<std::size_t> CompleteMessageLength(std::string_view stream);

// The body of one whole message: what follows the empty line.
std::string_view BodyOf(std::string_view message);

}  // namespace kyr::bench
