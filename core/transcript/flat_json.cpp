#include "transcript/flat_json.h"

#include <array>
#include <cstring>

#include "text/text_encoding.h"

namespace kyr {
namespace {

// Bytes that stand for themselves inside a JSON string: printable ASCII but
// the quote and the backslash. Base64 and plain text are runs of these.
constexpr std::array<bool, 256> MakePlainTable() {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 0x80; ++c) {
        t[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    }
    return t;
}
constexpr std::array<bool, 256> kPlain = MakePlainTable();

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Non-zero when a byte of w is zero (exact for any bytes).
constexpr std::uint64_t ZeroByte(std::uint64_t w) {
    return (w - kOnes) & ~w & kHighs;
}

// The length of the run of plain bytes at the start of s, eight at a time
// while no byte of a word can be other than plain (non-ASCII, a control
// byte, a quote or a backslash); the caller goes on byte by byte.
std::size_t PlainRun(const char* s, std::size_t n) {
    std::size_t at = 0;
    for (; n - at >= 8; at += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, s + at, 8);
        const std::uint64_t special = (w & kHighs) | ((w - kOnes * 0x20) & ~w & kHighs) |
                                      ZeroByte(w ^ (kOnes * '"')) | ZeroByte(w ^ (kOnes * '\\'));
        if (special != 0) {
            break;
        }
    }
    return at;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void SkipSpace(std::string_view s, std::size_t& at) {
    while (at < s.size() && IsSpace(s[at])) {
        ++at;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// One escape after its backslash (at points at the letter). \u of a
// surrogate is left to the general parser, which pairs them.
bool ScanEscape(std::string_view s, std::size_t& at, std::string& out) {
    switch (s[at]) {
        case '"':
        case '\\':
        case '/':
            out += s[at];
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            if (s.size() - at < 5) {
                return false;
            }
            unsigned code = 0;
            for (std::size_t i = 1; i <= 4; ++i) {
                const int d = HexDigit(s[at + i]);
                if (d < 0) {
                    return false;
                }
                code = code << 4 | static_cast<unsigned>(d);
            }
            if (code >= 0xD800 && code <= 0xDFFF) {
                return false;
            }
            AppendUtf8(out, code);
            at += 4;
            break;
        }
        default:
            return false;
    }
    ++at;
    return true;
}

}  // namespace

void FlatObject::Clear() {
    fields_.clear();
    kept_.clear();
}

void FlatObject::Add(std::string_view key, FlatValue value) {
    fields_.emplace_back(key, value);
}

std::string_view FlatObject::Keep(std::string text) {
    return kept_.emplace_back(std::move(text));
}

const FlatValue* FlatObject::Find(std::string_view key) const {
    for (const auto& [k, v] : fields_) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

// at points after the opening quote; on success after the closing one.
bool FlatObject::ScanString(std::string_view s, std::size_t& at, std::string_view& out) {
    const std::size_t start = at;
    std::string* decoded = nullptr;
    std::size_t copiedTo = start;  // bytes before this are in *decoded
    while (at < s.size()) {
        at += PlainRun(s.data() + at, s.size() - at);
        if (at == s.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(s[at]);
        if (kPlain[c]) {
            ++at;
        } else if (c == '"') {
            if (decoded == nullptr) {
                out = s.substr(start, at - start);
            } else {
                decoded->append(s.substr(copiedTo, at - copiedTo));
                out = *decoded;
            }
            ++at;
            return true;
        } else if (c == '\\') {
            if (decoded == nullptr) {
                decoded = &kept_.emplace_back();
            }
            decoded->append(s.substr(copiedTo, at - copiedTo));
            if (++at == s.size() || !ScanEscape(s, at, *decoded)) {
                return false;
            }
            copiedTo = at;
        } else if (c >= 0x80) {
            const std::size_t n = Utf8SequenceLengthAt(s, at);
            if (n == 0) {
                return false;
            }
            at += n;
        } else {
            return false;  // a control byte: never raw inside a string
        }
    }
    return false;
}

// A whole number in the form JSON writes it, that fits 64 bits unsigned.
bool FlatObject::ScanCount(std::string_view s, std::size_t& at, std::uint64_t& out) {
    const std::size_t start = at;
    std::uint64_t n = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
        if (at - start == 19) {
            return false;  // may not fit: the general parser decides
        }
        n = n * 10 + static_cast<std::uint64_t>(s[at] - '0');
        ++at;
    }
    if (at - start > 1 && s[start] == '0') {
        return false;
    }
    if (at < s.size() && (s[at] == '.' || s[at] == 'e' || s[at] == 'E')) {
        return false;
    }
    out = n;
    return true;
}

bool FlatObject::ScanFlat(std::string_view s) {
    Clear();
    std::size_t at = 0;
    SkipSpace(s, at);
    if (at == s.size() || s[at] != '{') {
        return false;
    }
    ++at;
    SkipSpace(s, at);
    if (at < s.size() && s[at] == '}') {
        ++at;
    } else {
        for (;;) {
            std::string_view key;
            if (at == s.size() || s[at] != '"' || !ScanString(s, ++at, key)) {
                return false;
            }
            SkipSpace(s, at);
            if (at == s.size() || s[at] != ':') {
                return false;
            }
            ++at;
            SkipSpace(s, at);
            FlatValue value;
            if (at < s.size() && s[at] == '"') {
                value.kind = FlatValue::Kind::String;
                if (!ScanString(s, ++at, value.text)) {
                    return false;
                }
            } else if (at < s.size() && s[at] >= '0' && s[at] <= '9') {
                value.kind = FlatValue::Kind::Count;
                if (!ScanCount(s, at, value.count)) {
                    return false;
                }
            } else {
                return false;
            }
            if (Find(key) != nullptr) {
                return false;  // a key twice: the general path names it
            }
            Add(key, value);
            SkipSpace(s, at);
            if (at < s.size() && s[at] == ',') {
                ++at;
                SkipSpace(s, at);
                continue;
            }
            if (at < s.size() && s[at] == '}') {
                ++at;
                break;
            }
            return false;
        }
    }
    SkipSpace(s, at);
    return at == s.size();
}

}  // namespace kyr
