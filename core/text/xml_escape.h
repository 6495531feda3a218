#pragma once

#include <string>
#include <string_view>

namespace kyr {

// The text of a double-quoted XML attribute value: & -> &amp;, < -> &lt;,
// > -> &gt;, " -> &quot;. Every other byte is kept, so an ordinary value comes
// out unchanged.
std::string EscapeXmlAttribute(std::string_view value);

}  // namespace kyr
