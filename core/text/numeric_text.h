#pragma once

#include <cstdint>
#include <string_view>

namespace kyr {

// The numeric value of a text as the console reads the TCP Port box and the
// "Mirror_Enable" setting: spaces, tabs and line feeds anywhere are skipped;
// the number the rest begins with counts (sign, digits, decimal point,
// exponent; "&H" hexadecimal or "&O" octal); a text with no number is 0.
// Never fails: a huge exponent gives an infinite value.
double ReadNumericValue(std::string_view text);

// Rounds to the nearest integer, halves to the even neighbour, saturating at
// the limits of the 64-bit range (so a value beyond 32 bits stays beyond it).
std::int64_t RoundHalfEven(double value);

// The port the TCP Port text asks for: its numeric value, rounded half to even.
// The result may lie outside 1..65535; the socket reports that to the operator.
std::int64_t PortNumberFromText(std::string_view text);

// "Mirror_Enable" is on exactly when its numeric value equals 1.
bool IsNumericOne(std::string_view text);

}  // namespace kyr
