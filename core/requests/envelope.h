#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "requests/time_stamp.h"

namespace kyr {

// The protocol-version value for a firmware selector index:
// 0 "2.0", 1 "2.2", 2 "2.3", 3 "2.3", 4 "2.1", 5 "5.0".
// Any other index gives "5.0", the value of the startup selection.
std::string_view ProtocolVersionText(std::int16_t firmwareIndex);

// The common start of every request body: the XML declaration line with its
// CRLF, then "<request" with the attributes id, origin, destination, command,
// category, time (BuildTimeStamp of now), protocol-version and platform-name
// ("KYR-1000"), with neither the end of the start tag nor a line end.
std::string BuildRequestHead(std::string_view requestId, std::string_view command,
                             std::string_view category, std::string_view protocolVersion,
                             const LocalTime& now);

}  // namespace kyr
