#pragma once

#include <string>

namespace kyr {

// The values a login answer supplies and later requests carry. All three are
// empty at start; only a login answer changes them (ApplyLoginAnswer).
struct SessionValues {
    std::string sessionId;  // gSessionId: the value after "session sid="
    std::string managerId;  // gManagerId: the value after "manager-id="
    std::string farmerId;   // gFarmerId: a copy of the manager id
};

}  // namespace kyr
