#pragma once

#include <string>
#include <string_view>

namespace kyr {

// Removes leading and trailing space characters (U+0020) only; tabs and other
// blank characters stay, as the operator typed them.
std::string TrimSpaces(std::string_view text);

}  // namespace kyr
