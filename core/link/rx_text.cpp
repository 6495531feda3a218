#include "link/rx_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kyr {

namespace {

// Length of the well-formed UTF-8 sequence that starts at p[0] (p[0] >= 0x80),
// or 0 when the bytes there are not one.
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t left) {
    const unsigned char b0 = p[0];
    auto cont = [&](std::size_t i, unsigned char lo, unsigned char hi) {
        return i < left && p[i] >= lo && p[i] <= hi;
    };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        return cont(1, 0x80, 0xBF) ? 2 : 0;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned char lo = (b0 == 0xE0) ? 0xA0 : 0x80;  // no overlongs
        const unsigned char hi = (b0 == 0xED) ? 0x9F : 0xBF;  // no surrogates
        return (cont(1, lo, hi) && cont(2, 0x80, 0xBF)) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned char lo = (b0 == 0xF0) ? 0x90 : 0x80;  // no overlongs
        const unsigned char hi = (b0 == 0xF4) ? 0x8F : 0xBF;  // nothing above U+10FFFF
        return (cont(1, lo, hi) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF)) ? 4 : 0;
    }
    return 0;  // 0x80..0xC1 and 0xF5..0xFF never start a sequence
}

// A byte below 0x80 that is shown as a control picture.
constexpr bool IsPicturedControl(unsigned char b) {
    return (b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b == 0x7F;
}

// The UTF-8 bytes of the control picture of b: U+2400 + b, U+2421 for DEL.
inline void AppendControlPicture(std::string& out, unsigned char b) {
    const char picture[3] = {'\xE2', '\x90', static_cast<char>(b == 0x7F ? 0xA1 : 0x80 + b)};
    out.append(picture, 3);
}

// True when the 8 bytes at p are all printable ASCII (0x20..0x7E).
inline bool EightPrintableAscii(const unsigned char* p) {
    for (int i = 0; i < 8; ++i) {
        if (p[i] < 0x20 || p[i] >= 0x7F) {
            return false;
        }
    }
    return true;
}

// Copies valid UTF-8 into out with control pictures; false (out unspecified) at
// the first malformed sequence.
bool AppendUtf8WithPictures(std::string_view bytes, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t runStart = 0;  // start of the bytes not yet copied
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n && EightPrintableAscii(p + i)) {
            i += 8;
            continue;
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (IsPicturedControl(b)) {
                out.append(bytes.data() + runStart, i - runStart);
                AppendControlPicture(out, b);
                runStart = i + 1;
            }
            ++i;
            continue;
        }
        const std::size_t len = Utf8SequenceLength(p + i, n - i);
        if (len == 0) {
            return false;
        }
        i += len;
    }
    out.append(bytes.data() + runStart, n - runStart);
    return true;
}

// What one byte becomes in Latin-1 reading: its UTF-8 bytes and their count.
struct Latin1Char {
    char bytes[4];
    std::uint8_t length;
};

struct Latin1Table {
    Latin1Char entry[256];
};

constexpr Latin1Table MakeLatin1Table() {
    Latin1Table t{};
    for (int b = 0; b < 256; ++b) {
        Latin1Char& e = t.entry[b];
        const auto ub = static_cast<unsigned char>(b);
        if (b >= 0x80) {
            e = {{static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F)), 0, 0},
                 2};
        } else if (IsPicturedControl(ub)) {
            e = {{'\xE2', '\x90', static_cast<char>(b == 0x7F ? 0xA1 : 0x80 + b), 0}, 3};
        } else {
            e = {{static_cast<char>(b), 0, 0, 0}, 1};
        }
    }
    return t;
}

constexpr Latin1Table kLatin1 = MakeLatin1Table();

// One character per byte (Latin-1), written into out with control pictures.
void AppendLatin1WithPictures(std::string_view bytes, std::string& out) {
    std::size_t size = 0;
    for (const char c : bytes) {
        size += kLatin1.entry[static_cast<unsigned char>(c)].length;
    }
    const std::size_t start = out.size();
    // Every entry is copied whole (4 bytes), so the last one needs 3 bytes of room.
    out.resize(start + size + 3);
    char* w = out.data() + start;
    for (const char c : bytes) {
        const Latin1Char& e = kLatin1.entry[static_cast<unsigned char>(c)];
        std::memcpy(w, e.bytes, 4);
        w += e.length;
    }
    out.resize(start + size);
}

}  // namespace

std::string DisplayTextForBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16 + 16);
    if (AppendUtf8WithPictures(bytes, out)) {
        return out;
    }
    out.clear();
    AppendLatin1WithPictures(bytes, out);
    return out;
}

}  // namespace kyr
