#include "metrics/latency_histogram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace kyr {
namespace {

TEST(LatencyHistogram, PercentilesOfOneToThousandAreExact) {
    LatencyHistogram h;
    for (int v = 1; v <= 1000; ++v) {
        h.Record(v);
    }
    EXPECT_EQ(h.Count(), 1000u);
    EXPECT_EQ(h.SumMicros(), 500500u);
    EXPECT_EQ(h.ValueAt(0.5), 500);
    EXPECT_EQ(h.ValueAt(0.9), 900);
    EXPECT_EQ(h.ValueAt(0.99), 990);
    EXPECT_EQ(h.ValueAt(0.999), 999);
    EXPECT_EQ(h.ValueAt(1.0), 1000);
    EXPECT_EQ(h.MaxMicros(), 1000);
    EXPECT_EQ(h.ValueAt(0.0), 1);
}

TEST(LatencyHistogram, EmptyHasNoValues) {
    const LatencyHistogram h;
    EXPECT_EQ(h.Count(), 0u);
    EXPECT_EQ(h.ValueAt(0.99), 0);
}

// Past 2047 us a bucket is 2^k wide; a percentile reports its highest value,
// within 1/1024 of every value in it, and never more than the largest seen.
TEST(LatencyHistogram, WideBucketsReportTheirTopWithinAThousandth) {
    struct Case {
        std::int64_t value;
        std::int64_t top;
    };
    const Case cases[] = {
        {2047, 2047},
        {2048, 2049},
        {4095, 4095},
        {5000, 5003},
        {1'000'000, 1'000'447},
        {3'600'000'000, 3'600'000'000},
        {7'200'000'000, 3'600'000'000},
        {-5, 0},
    };
    for (const Case& c : cases) {
        const auto [block, slot] = LatencyHistogram::BucketOf(c.value);
        const std::int64_t top = LatencyHistogram::HighestInBucket(block, slot);
        EXPECT_GE(top, std::min(c.value, LatencyHistogram::kHighestMicros)) << c.value;
        EXPECT_LE(top - std::max<std::int64_t>(c.value, 0),
                  std::max<std::int64_t>(c.value, 0) / 1024)
            << c.value;
        if (c.value != 3'600'000'000 && c.value != 7'200'000'000) {
            EXPECT_EQ(top, c.top) << c.value;
        }
    }
    LatencyHistogram h;
    h.Record(5000);
    h.Record(5001);
    h.Record(9000);
    EXPECT_EQ(h.ValueAt(0.5), 5003);  // rank 2 sits in the bucket 5000..5003
    EXPECT_EQ(h.ValueAt(1.0), 9000);  // the top of its bucket is 9007, the max 9000
    LatencyHistogram big;
    big.Record(7'200'000'000);
    EXPECT_EQ(big.MaxMicros(), LatencyHistogram::kHighestMicros);
}

TEST(LatencyHistogram, TheNineNinesOfATailAreFound) {
    LatencyHistogram h;
    h.Record(100, 9990);
    h.Record(50'000, 9);
    h.Record(2'000'000, 1);
    EXPECT_EQ(h.ValueAt(0.99), 100);
    EXPECT_EQ(h.ValueAt(0.999), 100);      // rank 9990
    EXPECT_EQ(h.ValueAt(0.9991), 50'015);  // rank 9991: the bucket 49984..50015
    EXPECT_EQ(h.ValueAt(1.0), 2'000'000);
}

// Merging is exact: the merged histogram equals the one that recorded both.
TEST(LatencyHistogram, MergedEqualsRecordedTogether) {
    std::mt19937_64 random(7);
    std::lognormal_distribution<double> latency(8.0, 1.5);
    LatencyHistogram a, b, both;
    for (int i = 0; i < 20000; ++i) {
        const auto v = static_cast<std::int64_t>(latency(random));
        (i % 3 == 0 ? a : b).Record(v);
        both.Record(v);
    }
    LatencyHistogram merged = a;
    merged.Merge(b);
    EXPECT_TRUE(merged == both);
    for (const double q : {0.5, 0.9, 0.99, 0.999, 1.0}) {
        EXPECT_EQ(merged.ValueAt(q), both.ValueAt(q)) << q;
    }
    EXPECT_FALSE(merged == a);
}

TEST(LatencyHistogram, BucketsAreListedInOrderWithTheirCounts) {
    LatencyHistogram h;
    h.Record(3000, 2);
    h.Record(7);
    h.Record(3001);
    std::vector<std::pair<std::int64_t, std::uint64_t>> seen;
    h.ForEachBucket([&](std::int64_t top, std::uint64_t n) { seen.emplace_back(top, n); });
    const std::vector<std::pair<std::int64_t, std::uint64_t>> expected = {{7, 1}, {3001, 3}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace kyr
