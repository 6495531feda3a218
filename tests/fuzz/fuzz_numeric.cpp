// Numeric texts: the TCP Port box and the "Mirror_Enable" setting are read as
// numbers. Any text gives a number, blanks anywhere change nothing, and the
// value is the one the leading number denotes, checked against the C library.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/numeric_text.h"

namespace {

bool IsSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (!IsSkipped(c)) {
            out += c;
        }
    }
    return out;
}

// The text with a blank put in after some bytes; which ones and which blank
// follow from the bytes themselves, so the fuzzer steers it.
std::string WithBlanksInserted(std::string_view text) {
    static constexpr char kBlanks[3] = {' ', '\t', '\n'};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b * 7u + i) % 4 == 0) {
            out += kBlanks[(b + i) % 3];
        }
        out += text[i];
        if ((b + i) % 5 == 0) {
            out += kBlanks[i % 3];
            out += kBlanks[(i + 1) % 3];
        }
    }
    return out;
}

// The longest run at the start of text made of characters that pass isDigit.
template <typename Pred>
std::string_view LeadingRun(std::string_view text, Pred isDigit) {
    std::size_t n = 0;
    while (n < text.size() && isDigit(text[n])) {
        ++n;
    }
    return text.substr(0, n);
}

// What the compact text (no blanks) is worth, or nothing when the reference
// cannot tell exactly (too many hex or octal digits for a double to hold).
bool ExpectedValue(std::string_view rest, double& expected) {
    if (rest.size() >= 2 && rest[0] == '&' &&
        (rest[1] == 'H' || rest[1] == 'h' || rest[1] == 'O' || rest[1] == 'o')) {
        const bool hex = rest[1] == 'H' || rest[1] == 'h';
        const std::string digits(hex ? LeadingRun(rest.substr(2), IsHexDigit)
                                     : LeadingRun(rest.substr(2), IsOctalDigit));
        // 13 hex or 17 octal digits still fit the 53 bits of a double exactly.
        if (digits.size() > (hex ? 13u : 17u)) {
            return false;
        }
        expected = digits.empty()
                       ? 0.0
                       : static_cast<double>(std::strtoull(digits.c_str(), nullptr, hex ? 16 : 8));
        return true;
    }
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    // [digits][.digits] with at least one digit, then an optional exponent
    // (e, E, d or D, an optional sign, at least one digit).
    std::string number(LeadingRun(rest, IsDigit));
    std::size_t i = number.size();
    if (i < rest.size() && rest[i] == '.') {
        const auto fraction = LeadingRun(rest.substr(i + 1), IsDigit);
        number += '.';
        number += fraction;
        i += 1 + fraction.size();
    }
    if (number.empty() || number == ".") {
        expected = negative ? -0.0 : 0.0;
        return true;
    }
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E' || rest[i] == 'd' || rest[i] == 'D')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) {
            exponent += rest[j++];
        }
        const auto digits = LeadingRun(rest.substr(j), IsDigit);
        if (!digits.empty()) {
            number += exponent;
            number += digits;
        }
    }
    // The C library reads this plain form the same way in every locale that
    // writes '.' as its decimal point, and the fuzzer never changes the locale.
    const double magnitude = std::strtod(number.c_str(), nullptr);
    expected = negative ? -magnitude : magnitude;
    return true;
}

void CheckRounding(double value) {
    const std::int64_t rounded = kyr::RoundHalfEven(value);
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(value)) {
        FUZZ_CHECK(rounded == 0);
        return;
    }
    if (value >= kLimit) {
        FUZZ_CHECK(rounded == std::numeric_limits<std::int64_t>::max());
        return;
    }
    if (value <= -kLimit) {
        FUZZ_CHECK(rounded == std::numeric_limits<std::int64_t>::min());
        return;
    }
    const long double distance =
        std::fabs(static_cast<long double>(rounded) - static_cast<long double>(value));
    FUZZ_CHECK(distance <= 0.5L);
    if (distance == 0.5L) {
        FUZZ_CHECK(rounded % 2 == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double value = kyr::ReadNumericValue(text);
    FUZZ_CHECK(!std::isnan(value));

    // Spaces, tabs and line feeds anywhere are skipped.
    const std::string compact = WithoutBlanks(text);
    FUZZ_CHECK(SameBits(kyr::ReadNumericValue(compact), value));
    FUZZ_CHECK(SameBits(kyr::ReadNumericValue(WithBlanksInserted(text)), value));

    double expected = 0;
    if (ExpectedValue(compact, expected)) {
        FUZZ_CHECK(value == expected);
    }

    FUZZ_CHECK(kyr::PortNumberFromText(text) == kyr::RoundHalfEven(value));
    FUZZ_CHECK(kyr::IsNumericOne(text) == (value == 1.0));
    CheckRounding(value);

    // The rounding alone, on any double the bytes spell (NaN and infinities too).
    if (size >= sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        CheckRounding(raw);
    }
    return 0;
}
