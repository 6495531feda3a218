#pragma once

#include <string_view>

namespace kyr {

// Whether an XML 1.0 document can hold every character of this UTF-8 text.
// It cannot hold the control characters U+0000 to U+001F other than TAB, LF
// and CR, nor U+FFFE and U+FFFF, in any form: not as they are and not as
// character references. A request carrying one is not well-formed and the
// device must reject it, so such a text is never put into one.
bool XmlCanCarry(std::string_view utf8);

}  // namespace kyr
