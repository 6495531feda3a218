#include "metrics/latency_summary.h"

#include <gtest/gtest.h>

namespace kyr {
namespace {

TEST(LatencySummary, OneLinePerKindWithItsPercentiles) {
    RunMetrics m;
    for (int v = 1; v <= 1000; ++v) {
        m.Record("groom", v * 10, v % 250 == 0);
    }
    m.Record("login", 1234, false);
    const std::vector<std::string> expected = {
        "groom: 1000 exchanges, 4 errors, p50 5.003 ms, p90 9.007 ms, p99 9.903 ms, "
        "p99.9 9.991 ms, max 10.000 ms",
        "login: 1 exchanges, 0 errors, p50 1.234 ms, p90 1.234 ms, p99 1.234 ms, "
        "p99.9 1.234 ms, max 1.234 ms",
    };
    EXPECT_EQ(SummaryLines(m), expected);
}

}  // namespace
}  // namespace kyr
