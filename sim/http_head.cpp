#include "sim/http_head.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace kyr::sim {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool isTokenChar(char c) {
    static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return alnum || kExtra.find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool isTargetChar(char c) {
    return c > ' ' && c < 0x7F;
}

// Header values may hold spaces, tabs and bytes above 0x7F, never other controls.
bool isValueChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= ' ' && byte != 0x7F);
}

bool isHttpVersion(std::string_view text) {
    return text.size() == 8 && text.substr(0, 5) == "HTTP/" && text[5] >= '0' && text[5] <= '9' &&
           text[6] == '.' && text[7] >= '0' && text[7] <= '9';
}

std::string_view trimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

bool parseRequestLine(std::string_view line, HttpRequest& request) {
    const auto firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos) {
        return false;
    }
    const auto secondSpace = line.find(' ', firstSpace + 1);
    if (secondSpace == std::string_view::npos) {
        return false;
    }
    const auto method = line.substr(0, firstSpace);
    const auto target = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const auto version = line.substr(secondSpace + 1);
    if (!isToken(method) || target.empty() ||
        !std::all_of(target.begin(), target.end(), isTargetChar) || !isHttpVersion(version)) {
        return false;
    }
    request.method = method;
    request.target = target;
    request.version = version;
    return true;
}

bool parseHeaderLine(std::string_view line, HttpRequest& request) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) {
        return false;
    }
    const auto value = line.substr(colon + 1);
    if (!std::all_of(value.begin(), value.end(), isValueChar)) {
        return false;
    }
    request.headers.emplace_back(line.substr(0, colon), trimSpaces(value));
    return true;
}

std::optional<std::uint64_t> parseDecimal(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::variant<HttpRequest, std::string> parseHttpHead(std::string_view head) {
    HttpRequest request;
    auto lineEnd = head.find(kLineEnd);
    if (!parseRequestLine(head.substr(0, lineEnd), request)) {
        return std::string("malformed request line");
    }
    while (lineEnd != std::string_view::npos) {
        const auto lineStart = lineEnd + kLineEnd.size();
        lineEnd = head.find(kLineEnd, lineStart);
        const auto line =
            head.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                     : lineEnd - lineStart);
        if (!parseHeaderLine(line, request)) {
            return std::string("malformed header line");
        }
    }
    return request;
}

std::variant<std::uint64_t, std::string> declaredBodyLength(const HttpRequest& head) {
    std::optional<std::uint64_t> length;
    for (const auto& [name, value] : head.headers) {
        if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            return std::string("Transfer-Encoding is not supported; send a Content-Length");
        }
        if (!equalsIgnoringCase(name, "Content-Length")) {
            continue;
        }
        const auto parsed = parseDecimal(value);
        if (!parsed || (length && *length != *parsed)) {
            return std::string("bad Content-Length");
        }
        length = parsed;
    }
    if (!length) {
        return std::string("missing Content-Length");
    }
    return *length;
}

}  // namespace kyr::sim
