#pragma once

#include <cstdint>
#include <string_view>

namespace kyr::bench {

// A kB figure of this process from /proc/self/status ("VmHWM" is the peak
// resident set, "VmRSS" the resident set now); -1 when it cannot be read.
std::int64_t ProcStatusKb(std::string_view field);

// The same figure of another process, from /proc/PID/status.
std::int64_t ProcStatusKb(std::string_view field, std::int64_t pid);

}  // namespace kyr::bench
