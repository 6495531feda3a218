#pragma once

#include <string>
#include <string_view>

namespace kyr {

// What the RX pane shows for received bytes, as UTF-8. Well-formed UTF-8 (no
// overlong forms, no surrogates, nothing above U+10FFFF, no cut sequence) is kept
// as it is; anything else is read one byte per character (Latin-1: 0xE9 -> U+00E9).
// Either way each control character other than TAB, LF and CR (U+0000..U+001F
// and U+007F) becomes its control picture (U+2400 + code; U+2421 for DEL), so a
// NUL never cuts the pane short. Linear in the input.
std::string DisplayTextForBytes(std::string_view bytes);

}  // namespace kyr
