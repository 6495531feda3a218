#pragma once

#include <cstdint>
#include <string>

namespace kyr {

// "2026-03-05T09:07:03.120Z": UTC, milliseconds, from milliseconds since 1970.
std::string IsoUtcMs(std::int64_t msSinceEpoch);

// The wall clock now, in milliseconds since 1970.
std::int64_t WallClockMs();

// A monotonic clock in microseconds (only differences mean anything).
std::int64_t MonotonicUs();

}  // namespace kyr
