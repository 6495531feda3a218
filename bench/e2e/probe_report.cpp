#include "e2e/probe_report.h"

#include <cstdio>

#include "e2e/clock.h"
#include "e2e/proc_status.h"

namespace kyr::bench {

void ReportValue(const std::string& key, std::int64_t value) {
    std::printf("%s %lld\n", key.c_str(), static_cast<long long>(value));
    std::fflush(stdout);
}

void ReportMoment(const std::string& key) {
    ReportValue(key, NowNs());
}

void ReportPeakMemory(const std::string& key) {
    ReportValue(key, ProcStatusKb("VmHWM"));
}

}  // namespace kyr::bench
