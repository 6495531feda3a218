#pragma once

#include <string_view>

namespace kyr {

// True when no object or array in the JSON text is nested deeper than
// maxDepth (brackets inside strings do not count). Checked before a JSON
// parser sees hostile text, so that deep nesting never costs a deep recursion.
bool JsonNestingWithin(std::string_view text, int maxDepth);

}  // namespace kyr
