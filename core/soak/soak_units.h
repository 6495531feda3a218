#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kyr {

// "250us", "20ms", "1.5s", "10m", "72h" (a bare number is milliseconds) as
// whole microseconds; nothing when it is not of that form or not above 0.
std::optional<std::int64_t> ParseDurationMicros(std::string_view text);

// "50/s", "3000/m", "10/h": the time between two requests, in microseconds.
std::optional<std::int64_t> ParseRatePeriodMicros(std::string_view text);

}  // namespace kyr
