#include "transcript/base64.h"

#include <array>
#include <cstdint>

namespace kyr {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for an alphabet character, -1 for anything else.
constexpr std::array<int, 256> MakeDecodeTable() {
    std::array<int, 256> table{};
    for (int& v : table) {
        v = -1;
    }
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    }
    return table;
}

constexpr std::array<int, 256> kDecode = MakeDecodeTable();

int DecodeChar(char c) {
    return kDecode[static_cast<unsigned char>(c)];
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    AppendBase64(bytes, out);
    return out;
}

void AppendBase64(std::string_view bytes, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* p = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n =
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
            static_cast<unsigned char>(bytes[i + 2]);
        *p++ = kAlphabet[n >> 18 & 63];
        *p++ = kAlphabet[n >> 12 & 63];
        *p++ = kAlphabet[n >> 6 & 63];
        *p++ = kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) {
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        *p++ = kAlphabet[n >> 18 & 63];
        *p++ = kAlphabet[n >> 12 & 63];
        *p++ = rest == 2 ? kAlphabet[n >> 6 & 63] : '=';
        *p++ = '=';
    }
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    if (text.empty()) {
        return std::string();
    }
    // Every group but the last has no padding: decoded four characters at a
    // time into a buffer sized once (transcripts are mostly base64, and this
    // loop is most of the time a reader spends on them).
    const std::size_t groups = text.size() / 4;
    const char* in = text.data();
    const int pad = in[text.size() - 1] != '=' ? 0 : (in[text.size() - 2] == '=' ? 2 : 1);
    std::string out(groups * 3 - static_cast<std::size_t>(pad), '\0');
    char* o = out.data();
    int bad = 0;
    for (std::size_t g = 0; g + 1 < groups; ++g, in += 4, o += 3) {
        const int a = DecodeChar(in[0]);
        const int b = DecodeChar(in[1]);
        const int c = DecodeChar(in[2]);
        const int d = DecodeChar(in[3]);
        bad |= a | b | c | d;
        const auto n = static_cast<std::uint32_t>(a) << 18 | static_cast<std::uint32_t>(b) << 12 |
                       static_cast<std::uint32_t>(c) << 6 | static_cast<std::uint32_t>(d);
        o[0] = static_cast<char>(n >> 16 & 0xFF);
        o[1] = static_cast<char>(n >> 8 & 0xFF);
        o[2] = static_cast<char>(n & 0xFF);
    }
    if (bad < 0) {
        return std::nullopt;
    }
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int v = k < 4 - static_cast<std::size_t>(pad) ? DecodeChar(in[k]) : 0;
        if (v < 0) {
            return std::nullopt;
        }
        n = n << 6 | static_cast<std::uint32_t>(v);
    }
    // Bits beyond the last byte must be zero (RFC 4648 section 3.5).
    if ((pad == 1 && (n & 0xFF) != 0) || (pad == 2 && (n & 0xFFFF) != 0)) {
        return std::nullopt;
    }
    o[0] = static_cast<char>(n >> 16 & 0xFF);
    if (pad < 2) {
        o[1] = static_cast<char>(n >> 8 & 0xFF);
    }
    if (pad < 1) {
        o[2] = static_cast<char>(n & 0xFF);
    }
    return out;
}

}  // namespace kyr
