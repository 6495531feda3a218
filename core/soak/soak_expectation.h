#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "metrics/run_metrics.h"

namespace kyr {

// What a soak plan asserts about the whole run, checked at its end:
//   expect p99 groom < 5ms       a percentile (p50 p90 p99 p99.9, or max) of a kind
//   expect p99 < 5ms             ... of every kind together
//   expect errors < 0.1%         failed exchanges, as a share of all
//   expect errors groom < 3      ... or as a count, of one kind or all
struct SoakExpectation {
    enum class Measure { Latency, Errors };
    Measure measure = Measure::Latency;
    std::string percentile;  // "p99", "max": as written
    double quantile = 0;     // 0.99; 1 for max
    std::string kind;        // empty: every kind
    std::int64_t limitMicros = 0;
    double limit = 0;  // errors: a count, or a percentage when `percent`
    bool percent = false;
};

struct ParsedSoakExpectation {
    std::optional<SoakExpectation> expectation;
    std::string error;
};

// The words after "expect", when they start with a percentile or "errors";
// nothing (and no error) when they are some other expectation.
ParsedSoakExpectation ParseSoakExpectation(std::string_view words);

struct SoakVerdict {
    bool passed = false;
    std::string reason;  // why not: "p99 of groom is 7.123 ms, not under 5.000 ms"
};

SoakVerdict CheckSoakExpectation(const SoakExpectation& expectation, const RunMetrics& metrics);

}  // namespace kyr
