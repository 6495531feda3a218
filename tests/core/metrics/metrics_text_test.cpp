#include "metrics/metrics_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace kyr {
namespace {

RunMetrics TwoKinds() {
    RunMetrics m;
    m.Record("groom", 1500, 1000, false);
    m.Record("groom", 2500, 1000, false);  // due 1.5 ms before it could be written
    m.Record("groom", 2501, 1000, true);
    m.Record("login", 800, false);
    return m;
}

TEST(MetricsText, CountersAndHistogramAsLiteralText) {
    const std::string expected =
        "# HELP kyr_exchanges_total Requests sent, by kind.\n"
        "# TYPE kyr_exchanges_total counter\n"
        "kyr_exchanges_total{kind=\"groom\"} 3\n"
        "kyr_exchanges_total{kind=\"login\"} 1\n"
        "# HELP kyr_errors_total Requests that failed (no answer, closed, not HTTP), by kind.\n"
        "# TYPE kyr_errors_total counter\n"
        "kyr_errors_total{kind=\"groom\"} 1\n"
        "kyr_errors_total{kind=\"login\"} 0\n"
        "# HELP kyr_latency_seconds Time from when a request was due to its whole answer, by "
        "kind.\n"
        "# TYPE kyr_latency_seconds histogram\n"
        "kyr_latency_seconds_bucket{kind=\"groom\",le=\"0.001500\"} 1\n"
        "kyr_latency_seconds_bucket{kind=\"groom\",le=\"0.002501\"} 3\n"
        "kyr_latency_seconds_bucket{kind=\"groom\",le=\"+Inf\"} 3\n"
        "kyr_latency_seconds_sum{kind=\"groom\"} 0.006501\n"
        "kyr_latency_seconds_count{kind=\"groom\"} 3\n"
        "kyr_latency_seconds_bucket{kind=\"login\",le=\"0.000800\"} 1\n"
        "kyr_latency_seconds_bucket{kind=\"login\",le=\"+Inf\"} 1\n"
        "kyr_latency_seconds_sum{kind=\"login\"} 0.000800\n"
        "kyr_latency_seconds_count{kind=\"login\"} 1\n"
        "# HELP kyr_latency_max_seconds The largest of those times, by kind.\n"
        "# TYPE kyr_latency_max_seconds gauge\n"
        "kyr_latency_max_seconds{kind=\"groom\"} 0.002501\n"
        "kyr_latency_max_seconds{kind=\"login\"} 0.000800\n"
        "# HELP kyr_service_seconds Time from writing a request to its whole answer, by kind.\n"
        "# TYPE kyr_service_seconds histogram\n"
        "kyr_service_seconds_bucket{kind=\"groom\",le=\"0.001000\"} 3\n"
        "kyr_service_seconds_bucket{kind=\"groom\",le=\"+Inf\"} 3\n"
        "kyr_service_seconds_sum{kind=\"groom\"} 0.003000\n"
        "kyr_service_seconds_count{kind=\"groom\"} 3\n"
        "kyr_service_seconds_bucket{kind=\"login\",le=\"0.000800\"} 1\n"
        "kyr_service_seconds_bucket{kind=\"login\",le=\"+Inf\"} 1\n"
        "kyr_service_seconds_sum{kind=\"login\"} 0.000800\n"
        "kyr_service_seconds_count{kind=\"login\"} 1\n"
        "# HELP kyr_service_max_seconds The largest of those times, by kind.\n"
        "# TYPE kyr_service_max_seconds gauge\n"
        "kyr_service_max_seconds{kind=\"groom\"} 0.001000\n"
        "kyr_service_max_seconds{kind=\"login\"} 0.000800\n"
        "# EOF\n";
    EXPECT_EQ(WriteMetricsText(TwoKinds()), expected);
}

TEST(MetricsText, ReadsBackBucketForBucket) {
    RunMetrics m = TwoKinds();
    m.Record("send \"odd\"\\kind\n", 3'599'999'999, false);
    for (int i = 0; i < 5000; ++i) {
        m.Record("mux", 100 + (i * 37) % 90'000, 100 + (i * 11) % 700, i % 100 == 0);
    }
    const ParsedMetricsText read = ReadMetricsText(WriteMetricsText(m));
    ASSERT_FALSE(read.error) << *read.error;
    EXPECT_TRUE(read.metrics == m);
}

TEST(MetricsText, RefusesWhatItDidNotWrite) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"up 1\n", "line 1: not a kyr metrics sample"},
        {"# c\nkyr_errors_total{kind=\"x\"} 1.5\n", "line 2: the value '1.5' is not a whole count"},
        {"kyr_other{kind=\"x\"} 1\n", "line 1: unknown sample kyr_other"},
        {"kyr_latency_seconds_bucket{kind=\"x\",le=\"0.000002\"} 3\n"
         "kyr_latency_seconds_bucket{kind=\"x\",le=\"0.000001\"} 4\n",
         "kind x: the bucket le=0.000001 is not one kyr writes"},
        {"kyr_latency_seconds_bucket{kind=\"x\",le=\"0.002048\"} 1\n",
         "kind x: the bucket le=0.002048 is not one kyr writes"},
        {"kyr_latency_seconds_bucket{kind=\"x\",le=\"0.000002\"} 3\n"
         "kyr_latency_seconds_count{kind=\"x\"} 4\n",
         "kind x: the counts of its histogram do not add up"},
    };
    for (const Case& c : cases) {
        const ParsedMetricsText read = ReadMetricsText(c.text);
        ASSERT_TRUE(read.error) << c.text;
        EXPECT_EQ(*read.error, c.error);
    }
}

#ifdef KYR_PROMTOOL
// The file as Prometheus's own checker sees it: no error, no lint warning.
TEST(MetricsText, PromtoolFindsNothingWrong) {
    RunMetrics m = TwoKinds();
    m.Record("logout", 12, false);
    const std::string path = testing::TempDir() + "/kyr_metrics_promtool.prom";
    std::ofstream(path, std::ios::binary) << WriteMetricsText(m);
    const std::string command =
        std::string(KYR_PROMTOOL) + " check metrics < '" + path + "' > '" + path + ".out' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream said(path + ".out");
    const std::string output((std::istreambuf_iterator<char>(said)), {});
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "");
}
#endif

}  // namespace
}  // namespace kyr
