#include "text/numeric_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kyr {
namespace {

bool IsSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text without the characters that the rule ignores.
std::string Compact(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!IsSkipped(c)) {
            out.push_back(c);
        }
    }
    return out;
}

int DigitValue(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 99;
}

double ReadRadixDigits(std::string_view digits, int radix) {
    double value = 0;
    for (char c : digits) {
        const int d = DigitValue(c);
        if (d >= radix) {
            break;
        }
        value = value * radix + d;
    }
    return value;
}

// Collects "digits[.digits][e[sign]digits]" from the start of the text into a
// form std::from_chars reads without regard to the machine's locale.
std::string DecimalPrefix(std::string_view text) {
    std::string number;
    std::size_t i = 0;
    while (i < text.size() && IsDigit(text[i])) {
        number.push_back(text[i++]);
    }
    if (i < text.size() && text[i] == '.') {
        number.push_back(text[i++]);
        while (i < text.size() && IsDigit(text[i])) {
            number.push_back(text[i++]);
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            exponent.push_back(text[j++]);
        }
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                exponent.push_back(text[j++]);
            }
            number += exponent;
        }
    }
    return number;
}

// Whether a number that does not fit a double misses it by being too large
// (rather than too small): the power of ten of its first significant digit,
// its exponent included, is positive. "0.000...1e+5" can still be tiny, and
// "1000...0e-5" huge, so the exponent's sign alone does not tell.
bool IsBeyondLargest(std::string_view number) {
    const auto e = number.find('e');
    const std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t i = e + 1;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
            ++i;
        }
        for (; i < number.size(); ++i) {
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000'000LL);
        }
        exponent = negative ? -exponent : exponent;
    }
    const auto point = mantissa.find('.');
    const auto integerDigits =
        static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point);
    const auto first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) {
        return false;
    }
    const auto at = static_cast<long long>(first);
    const long long power = at < integerDigits ? integerDigits - at - 1 : integerDigits - at;
    return power + exponent > 0;
}

double ReadDecimal(std::string_view text) {
    const std::string number = DecimalPrefix(text);
    if (number.empty() || number == "." || number[0] == 'e') {
        return 0;
    }
    std::string_view digits = number;
    if (digits.front() == '.' && (digits.size() < 2 || !IsDigit(digits[1]))) {
        return 0;
    }
    double value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        return IsBeyondLargest(number) ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return result.ec == std::errc() ? value : 0.0;
}

}  // namespace

double ReadNumericValue(std::string_view text) {
    const std::string compact = Compact(text);
    std::string_view rest = compact;
    if (rest.size() >= 2 && rest[0] == '&' && (rest[1] == 'H' || rest[1] == 'h')) {
        return ReadRadixDigits(rest.substr(2), 16);
    }
    if (rest.size() >= 2 && rest[0] == '&' && (rest[1] == 'O' || rest[1] == 'o')) {
        return ReadRadixDigits(rest.substr(2), 8);
    }
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    const double magnitude = ReadDecimal(rest);
    return negative ? -magnitude : magnitude;
}

std::int64_t RoundHalfEven(double value) {
    constexpr double kLimit = 9223372036854775807.0;  // 2^63, as a double
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    // nearbyint follows the default rounding mode, which is to nearest, ties to even.
    return static_cast<std::int64_t>(std::nearbyint(value));
}

std::int64_t PortNumberFromText(std::string_view text) {
    return RoundHalfEven(ReadNumericValue(text));
}

bool IsNumericOne(std::string_view text) {
    return ReadNumericValue(text) == 1.0;
}

}  // namespace kyr
