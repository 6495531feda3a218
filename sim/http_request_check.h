#pragma once

#include <optional>
#include <string>

#include "sim/http_request_parser.h"

namespace kyr::sim {

// The device serves one resource: POST /xmlrq. This says why a well-framed
// request is refused, or nothing when it is served.
std::optional<std::string> refusalReason(const HttpRequest& request);

}  // namespace kyr::sim
