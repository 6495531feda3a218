#pragma once

#include <string_view>

#include "plan/plan_runner.h"

namespace kyr {

// The values of every node the query names in an XML body, in document
// order: an attribute's value, or an element's text (all the text inside it).
// Read with QXmlStreamReader; a body that is not well-formed says where.
XPathFound EvaluateXPath(std::string_view body, const XPathQuery& query);

}  // namespace kyr
