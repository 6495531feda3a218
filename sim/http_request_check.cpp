#include "sim/http_request_check.h"

namespace kyr::sim {

std::optional<std::string> refusalReason(const HttpRequest& request) {
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") {
        return "only HTTP/1.1 is served";
    }
    if (request.method != "POST") {
        return "only POST is served";
    }
    if (request.target != "/xmlrq") {
        return "only /xmlrq is served";
    }
    return std::nullopt;
}

}  // namespace kyr::sim
