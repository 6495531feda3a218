#include "text/text_encoding.h"

#include <cstddef>

namespace kyr {
namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// Length of the sequence a lead byte starts, 0 for a byte that cannot start
// one (a continuation byte, the overlong leads C0 and C1, F5 and above).
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80U) {
        return 1;
    }
    if (lead >= 0xC2U && lead <= 0xDFU) {
        return 2;
    }
    if (lead >= 0xE0U && lead <= 0xEFU) {
        return 3;
    }
    if (lead >= 0xF0U && lead <= 0xF4U) {
        return 4;
    }
    return 0;
}

// The second byte's allowed range closes the gaps the lead byte alone leaves
// open: overlong three- and four-byte forms, surrogates, code points above
// U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second) {
    switch (lead) {
        case 0xE0U:
            return second >= 0xA0U && second <= 0xBFU;
        case 0xEDU:
            return second >= 0x80U && second <= 0x9FU;
        case 0xF0U:
            return second >= 0x90U && second <= 0xBFU;
        case 0xF4U:
            return second >= 0x80U && second <= 0x8FU;
        default:
            return IsContinuation(second);
    }
}

bool SequenceFits(std::string_view bytes, std::size_t at, std::size_t length) {
    if (length == 0 || bytes.size() - at < length) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (length > 1 && !SecondByteFits(lead, static_cast<unsigned char>(bytes[at + 1]))) {
        return false;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(bytes[at + i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = Utf8SequenceLengthAt(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::size_t Utf8SequenceLengthAt(std::string_view bytes, std::size_t at) {
    if (at >= bytes.size()) {
        return 0;
    }
    const std::size_t length = SequenceLength(static_cast<unsigned char>(bytes[at]));
    return SequenceFits(bytes, at, length) ? length : 0;
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80U) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0U | (byte >> 6U)));
            text.push_back(static_cast<char>(0x80U | (byte & 0x3FU)));
        }
    }
    return text;
}

}  // namespace kyr
