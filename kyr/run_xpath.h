#pragma once

#include <chrono>
#include <string_view>

#include "plan/plan_runner.h"

namespace kyr {

// The values of every node the query names in an XML body, in document
// order: an attribute's value, or an element's text (all the text inside it).
// Read with QXmlStreamReader; a body that is not well-formed says where, one
// still being read at `deadline` says that it took too long.
XPathFound EvaluateXPath(std::string_view body, const XPathQuery& query,
                         std::chrono::steady_clock::time_point deadline);

}  // namespace kyr
