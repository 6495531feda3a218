#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kyr::explore {

// What the device must answer to one request. An empty field is "any of
// these": the protocol leaves that part of the answer open.
struct Expectation {
    std::string id;             // the id the answer must echo, as "expect id" reads it
    std::string status;         // "ok" or "error"; empty: either
    bool opensSession = false;  // a login answer that must carry "session sid="
    // Values the answer must hold, by the path "expect xpath" takes
    // ("/response/@id" for an id that is escaped in the answer).
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> lacks;  // texts the answer must not hold
};

}  // namespace kyr::explore
