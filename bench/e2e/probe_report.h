#pragma once

#include <cstdint>
#include <string>

namespace kyr::bench {

// The probes' one-line reports on stdout, "key value", read by the benchmark.
void ReportValue(const std::string& key, std::int64_t value);

// Shown, first status poll and memory: what the startup probes report.
void ReportMoment(const std::string& key);      // "key <monotonic ns now>"
void ReportPeakMemory(const std::string& key);  // "key <VmHWM kB>"

}  // namespace kyr::bench
