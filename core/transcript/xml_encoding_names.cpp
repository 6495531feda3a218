#include "transcript/xml_encoding_names.h"

#include <array>
#include <string>

namespace kyr {
namespace {

// The name in lower case without '-', '_', '.' or blanks: "UTF_16le" and
// "utf-16LE" are one name to a converter.
std::string Folded(std::string_view name) {
    std::string folded;
    for (const char c : name) {
        if (c == '-' || c == '_' || c == '.' || c == ' ') {
            continue;
        }
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
}

bool DigitsIn(std::string_view text, int low, int high) {
    if (text.empty() || text.size() > 4) {
        return false;
    }
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        n = n * 10 + (c - '0');
    }
    return n >= low && n <= high;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool IsUnitSearchableEncoding(std::string_view name) {
    static constexpr std::array<std::string_view, 15> kNames = {
        "utf8",  "utf16",  "utf16le", "utf16be", "utf32", "utf32le",      "utf32be",      "usascii",
        "ascii", "latin1", "ucs2",    "ucs4",    "cp819", "iso10646ucs2", "iso10646ucs4",
    };
    const std::string folded = Folded(name);
    for (const std::string_view known : kNames) {
        if (folded == known) {
            return true;
        }
    }
    if (StartsWith(folded, "iso8859")) {
        return DigitsIn(std::string_view(folded).substr(7), 1, 16);
    }
    if (StartsWith(folded, "windows")) {
        return DigitsIn(std::string_view(folded).substr(7), 1250, 1258);
    }
    if (StartsWith(folded, "cp")) {
        return DigitsIn(std::string_view(folded).substr(2), 1250, 1258);
    }
    return false;
}

}  // namespace kyr
