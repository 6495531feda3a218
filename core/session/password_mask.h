#pragma once

#include <string>
#include <string_view>

namespace kyr {

// The request as a recording keeps it: the value of its first password="..."
// attribute replaced by one '*' per byte, as the TX pane shows a login;
// anything else is kept byte for byte. A value without its closing quote is
// masked to the end of the text.
std::string MaskedForRecording(std::string_view request);

}  // namespace kyr
