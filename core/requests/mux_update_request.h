#pragma once

#include <cstdint>
#include <string>

#include "link/session_values.h"
#include "requests/time_stamp.h"

namespace kyr {

// The output mux update "G1099" for a test button index: the full form of the
// mux description when the index is at most 1, the short form otherwise;
// mpeg-output "active" for index 0 or 2, "standby" for any other. The protocol
// version is always "5.0". Session values are escaped.
std::string BuildOutputMuxUpdate(std::int16_t buttonIndex, const SessionValues& session,
                                 const LocalTime& now);

}  // namespace kyr
