#include "link/http_frame.h"

#include "text/text_rules.h"

namespace kyr {

namespace {

// The text without its control bytes (below 0x20, and 0x7F), then trimmed of spaces.
std::string CleanHeaderValue(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) {
            kept += c;
        }
    }
    return TrimSpaces(kept);
}

}  // namespace

std::string FrameHttpRequest(std::string_view hostText, std::string_view portText,
                             std::string_view body) {
    std::string host = CleanHeaderValue(hostText);
    if (host.empty()) {
        host = "127.0.0.1";
    }
    const std::string port = CleanHeaderValue(portText);
    const std::string length = std::to_string(body.size());

    std::string out;
    out.reserve(256 + host.size() + port.size() + body.size());
    out += "POST /xmlrq HTTP/1.1\r\n";
    out += "Content-Type: text/xml\r\n";
    out += "Cache-Control: no-cache\r\n";
    out += "Pragma: no-cache\r\n";
    out += "User-Agent: Java/1.6.0_26\r\n";
    out += "Host: ";
    out += host;
    out += ':';
    out += port;
    out += "\r\n";
    out += "Accept: text/html, image/gif, image/jpeg, *; q=.2, */*; q=.2\r\n";
    out += "Connection: keep-alive\r\n";
    out += "Content-Length: ";
    out += length;
    out += "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

}  // namespace kyr
