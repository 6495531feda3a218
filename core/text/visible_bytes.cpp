#include "text/visible_bytes.h"

#include <cstddef>

#include "text/text_encoding.h"

namespace kyr {
namespace {

enum class Lines { Escaped, Kept };

bool IsC1Control(std::string_view bytes, std::size_t at, std::size_t length) {
    return length == 2 && static_cast<unsigned char>(bytes[at]) == 0xC2U &&
           static_cast<unsigned char>(bytes[at + 1]) < 0xA0U;
}

// U+FFFE and U+FFFF: well-formed UTF-8, but no character at all, and not
// allowed in an XML document (a JUnit report would not parse).
bool IsNonCharacter(std::string_view bytes, std::size_t at, std::size_t length) {
    return length == 3 && static_cast<unsigned char>(bytes[at]) == 0xEFU &&
           static_cast<unsigned char>(bytes[at + 1]) == 0xBFU &&
           static_cast<unsigned char>(bytes[at + 2]) >= 0xBEU;
}

// The text of the ASCII byte at `at`, under the given treatment of lines.
void AppendAscii(std::string& out, std::string_view bytes, std::size_t at, Lines lines) {
    const char c = bytes[at];
    const bool keep = lines == Lines::Kept;
    switch (c) {
        case '\n':
            out += keep ? "\n" : "\\n";
            return;
        case '\t':
            out += keep ? "\t" : "\\t";
            return;
        case '\r':
            // A CR is kept only as the first half of a line end.
            out += keep && at + 1 < bytes.size() && bytes[at + 1] == '\n' ? "\r" : "\\r";
            return;
        case '\\':
            out += "\\\\";
            return;
        default:
            break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20U || byte == 0x7FU) {
        out += HexEscape(byte);
    } else {
        out += c;
    }
}

std::string Visible(std::string_view bytes, Lines lines) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8SequenceLengthAt(bytes, at);
        if (length == 1) {
            AppendAscii(out, bytes, at, lines);
            ++at;
        } else if (length == 0 || IsC1Control(bytes, at, length) ||
                   IsNonCharacter(bytes, at, length)) {
            // A stray byte is shown alone; the bytes after it are judged
            // afresh, so one bad byte never hides the text that follows.
            const std::size_t shown = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < shown; ++i) {
                out += HexEscape(static_cast<unsigned char>(bytes[at + i]));
            }
            at += shown;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

}  // namespace

std::string HexEscape(unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    return {'\\', 'x', kHex[byte >> 4U], kHex[byte & 15U]};
}

std::string VisibleBytes(std::string_view bytes) {
    return Visible(bytes, Lines::Escaped);
}

std::string VisibleText(std::string_view bytes) {
    return Visible(bytes, Lines::Kept);
}

}  // namespace kyr
