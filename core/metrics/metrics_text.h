#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "metrics/run_metrics.h"

namespace kyr {

// A run's metrics as the text Prometheus scrapes and a Pushgateway takes, in
// the part that the OpenMetrics and the classic Prometheus text formats share
// (promtool and the Pushgateway of the distribution read the classic one):
//   kyr_exchanges_total{kind}    counter, every request sent
//   kyr_errors_total{kind}       counter, those that failed
//   kyr_latency_seconds{kind}    histogram of the latencies, from when due
//   kyr_latency_max_seconds{kind} gauge, the largest of them
//   kyr_service_seconds{kind}    histogram of the times from writing
//   kyr_service_max_seconds{kind} gauge, the largest of them
// and "# EOF" last. The histogram's buckets are the upper edges of the
// latency histogram's buckets that hold values (cumulative, then "+Inf"), in
// whole microseconds written as seconds, so the text holds the histogram
// exactly and ReadMetricsText gives it back bucket for bucket.
std::string WriteMetricsText(const RunMetrics& metrics);

struct ParsedMetricsText {
    RunMetrics metrics;
    std::optional<std::string> error;  // "line N: what is wrong"
};

// Reads the text WriteMetricsText writes (comments and blank lines skipped);
// any other sample, or a histogram whose buckets do not add up, is an error.
ParsedMetricsText ReadMetricsText(std::string_view text);

// Whole microseconds as seconds with six decimals: 1234 -> "0.001234".
std::string MicrosAsSeconds(std::uint64_t micros);

}  // namespace kyr
