#include "transcript/har_http.h"

#include <algorithm>
#include <cctype>

namespace kyr {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool ParseHttpHead(std::string_view message, HttpHead& head) {
    const std::size_t end = message.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        return false;
    }
    head = HttpHead{};
    head.size = end + 4;
    std::string_view rest = message.substr(0, end + 2);
    std::size_t nl = rest.find("\r\n");
    const std::string_view start = rest.substr(0, nl);
    const std::size_t sp1 = start.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : start.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) {
        return false;
    }
    head.first = std::string(start.substr(0, sp1));
    head.second = std::string(start.substr(sp1 + 1, sp2 - sp1 - 1));
    head.third = std::string(start.substr(sp2 + 1));
    rest.remove_prefix(nl + 2);
    while (!rest.empty()) {
        nl = rest.find("\r\n");
        const std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            head.headers.emplace_back(std::string(Trim(line)), std::string());
        } else {
            head.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                      std::string(Trim(line.substr(colon + 1))));
        }
    }
    return true;
}

std::string HeaderValue(const HttpHead& head, std::string_view name) {
    for (const auto& [n, v] : head.headers) {
        if (SameName(n, name)) {
            return v;
        }
    }
    return {};
}

}  // namespace kyr
