#include "metrics/run_metrics.h"

namespace kyr {

void RunMetrics::Record(const std::string& kind, std::int64_t micros, std::int64_t serviceMicros,
                        bool failed) {
    KindMetrics& metrics = kinds[kind];
    metrics.latency.Record(micros);
    metrics.service.Record(serviceMicros);
    metrics.errors += failed ? 1 : 0;
}

void RunMetrics::Merge(const RunMetrics& other) {
    for (const auto& [kind, theirs] : other.kinds) {
        KindMetrics& mine = kinds[kind];
        mine.latency.Merge(theirs.latency);
        mine.service.Merge(theirs.service);
        mine.errors += theirs.errors;
    }
}

std::uint64_t RunMetrics::Exchanges() const {
    std::uint64_t n = 0;
    for (const auto& [kind, metrics] : kinds) {
        n += metrics.latency.Count();
    }
    return n;
}

std::uint64_t RunMetrics::Errors() const {
    std::uint64_t n = 0;
    for (const auto& [kind, metrics] : kinds) {
        n += metrics.errors;
    }
    return n;
}

}  // namespace kyr
