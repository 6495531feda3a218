#pragma once

#include <string>
#include <string_view>

namespace kyr {

// The request as it goes on the wire: "POST /xmlrq HTTP/1.1" and eight more
// header lines, an empty line and the body unchanged, each header line ending
// with CRLF. Control bytes (below 0x20 and 0x7F, CR and LF among them) are first
// dropped from the host and port texts, so the Host line can never gain a line;
// both are then trimmed of spaces. An empty host becomes "127.0.0.1". The port
// is used as text, never converted. Content-Length is the body's byte count.
std::string FrameHttpRequest(std::string_view hostText, std::string_view portText,
                             std::string_view body);

}  // namespace kyr
