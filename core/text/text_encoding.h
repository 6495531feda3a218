#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kyr {

// True when the bytes are well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The length of the well-formed UTF-8 sequence that starts at `at` (1 for an
// ASCII byte, 2 to 4 otherwise), or 0 when the bytes there are not one.
std::size_t Utf8SequenceLengthAt(std::string_view bytes, std::size_t at);

// Takes every byte as the character of the same number (ISO 8859-1) and
// writes it as UTF-8, so a settings file saved in an old 8-bit code page
// still loads with its accented letters.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace kyr
