#include "metrics/latency_summary.h"

#include <cstdio>

namespace kyr {

std::string MillisText(std::int64_t micros) {
    char text[40];
    std::snprintf(text, sizeof text, "%lld.%03lld ms", static_cast<long long>(micros / 1000),
                  static_cast<long long>(micros % 1000));
    return text;
}

std::vector<std::string> SummaryLines(const RunMetrics& metrics) {
    std::vector<std::string> lines;
    for (const auto& [kind, m] : metrics.kinds) {
        const LatencyHistogram& h = m.latency;
        lines.push_back(kind + ": " + std::to_string(h.Count()) + " exchanges, " +
                        std::to_string(m.errors) + " errors, p50 " + MillisText(h.ValueAt(0.5)) +
                        ", p90 " + MillisText(h.ValueAt(0.9)) + ", p99 " +
                        MillisText(h.ValueAt(0.99)) + ", p99.9 " + MillisText(h.ValueAt(0.999)) +
                        ", max " + MillisText(h.MaxMicros()));
    }
    return lines;
}

}  // namespace kyr
