#pragma once

#include <string>
#include <vector>

#include "metrics/run_metrics.h"

namespace kyr {

// Whole microseconds as milliseconds to the microsecond: 1234 -> "1.234 ms".
std::string MillisText(std::int64_t micros);

// One line per request kind, in name order:
// "groom: 1200 exchanges, 3 errors, p50 1.204 ms, p90 ..., p99 ..., p99.9 ..., max ..."
std::vector<std::string> SummaryLines(const RunMetrics& metrics);

}  // namespace kyr
