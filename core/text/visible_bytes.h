#pragma once

#include <string>
#include <string_view>

namespace kyr {

// The one way the project shows bytes to a person. The result is always
// valid UTF-8 without a NUL or any other control character, so it can go
// into a terminal, an HTML page, a JUnit file or a table cell and be drawn
// by any font, and no byte is lost: every byte can be read back from it.
//
// - Well-formed UTF-8 text that is not a control character is kept as it is.
// - CR, LF and TAB show as "\r", "\n" and "\t"; a backslash as "\\".
// - Every other control byte (NUL to 0x1F, DEL) and every byte that is not
//   part of a well-formed UTF-8 sequence shows as "\xNN" (two lowercase hex
//   digits). The C1 controls U+0080 to U+009F and the non-characters
//   U+FFFE and U+FFFF show as the "\xNN" of their encoded bytes, since no
//   font draws them either (and XML does not allow the last two).
std::string VisibleBytes(std::string_view bytes);

// The same rule for text that keeps its lines: LF and TAB stay as
// themselves, and CR stays where it ends a line (CR LF); everything else as
// VisibleBytes shows it.
std::string VisibleText(std::string_view bytes);

// "\xNN" for one byte.
std::string HexEscape(unsigned char byte);

}  // namespace kyr
