#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "metrics/latency_histogram.h"

namespace kyr {

// What the requests of one kind (login, groom, mux, logout, send) did: every
// exchange's latency (from when it was due), its service time (from when it
// was written: what a sender that waits for each answer would measure), and
// how many failed. The two differ when the device stalls under a rate.
struct KindMetrics {
    LatencyHistogram latency;
    LatencyHistogram service;
    std::uint64_t errors = 0;

    bool operator==(const KindMetrics&) const = default;
};

// A run's counters and histograms by request kind. Merging sums them exactly,
// so a fleet's or the shards' metrics are those of one run over all devices.
struct RunMetrics {
    std::map<std::string, KindMetrics> kinds;

    void Record(const std::string& kind, std::int64_t micros, bool failed) {
        Record(kind, micros, micros, failed);
    }
    void Record(const std::string& kind, std::int64_t micros, std::int64_t serviceMicros,
                bool failed);
    void Merge(const RunMetrics& other);
    std::uint64_t Exchanges() const;
    std::uint64_t Errors() const;

    bool operator==(const RunMetrics&) const = default;
};

// RunMetrics that several device threads record into while another thread
// takes snapshots of it (for the metrics file rewritten during a run).
class SharedMetrics {
  public:
    void Record(const std::string& kind, std::int64_t micros, std::int64_t serviceMicros,
                bool failed) {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_metrics.Record(kind, micros, serviceMicros, failed);
    }
    void Merge(const RunMetrics& other) {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_metrics.Merge(other);
    }
    RunMetrics Snapshot() const {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_metrics;
    }

  private:
    mutable std::mutex m_lock;
    RunMetrics m_metrics;
};

}  // namespace kyr
