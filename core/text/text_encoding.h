#pragma once

#include <string>
#include <string_view>

namespace kyr {

// True when the bytes are well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// Takes every byte as the character of the same number (ISO 8859-1) and
// writes it as UTF-8, so a settings file saved in an old 8-bit code page
// still loads with its accented letters.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace kyr
