#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "sim/http_request_parser.h"

namespace kyr::sim {

// Reads the request line and header lines of one request. `head` is the text
// before the empty line, without the final CRLF CRLF. The result has no body.
std::variant<HttpRequest, std::string> parseHttpHead(std::string_view head);

// The body length a parsed head declares, or why it declares none that can be
// trusted (absent, not a plain decimal, contradicting itself, or chunked).
std::variant<std::uint64_t, std::string> declaredBodyLength(const HttpRequest& head);

}  // namespace kyr::sim
