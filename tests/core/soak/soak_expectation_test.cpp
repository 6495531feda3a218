#include "soak/soak_expectation.h"

#include <gtest/gtest.h>

#include "soak/soak_units.h"

namespace kyr {
namespace {

TEST(SoakUnits, DurationsAndRates) {
    struct Case {
        const char* text;
        std::int64_t micros;  // 0: refused
    };
    const Case durations[] = {{"250us", 250},
                              {"20ms", 20'000},
                              {"1.5s", 1'500'000},
                              {"10m", 600'000'000},
                              {"72h", 259'200'000'000},
                              {"30", 30'000},
                              {"0ms", 0},
                              {"-5s", 0},
                              {"5 s", 0},
                              {"ms", 0},
                              {"1e3ms", 0},
                              {"", 0}};
    for (const Case& c : durations) {
        EXPECT_EQ(ParseDurationMicros(c.text).value_or(0), c.micros) << c.text;
    }
    const Case rates[] = {
        {"50/s", 20'000}, {"200/s", 5'000}, {"3000/m", 20'000}, {"1/h", 3'600'000'000},
        {"0/s", 0},       {"50", 0},        {"50/d", 0}};
    for (const Case& c : rates) {
        EXPECT_EQ(ParseRatePeriodMicros(c.text).value_or(0), c.micros) << c.text;
    }
}

RunMetrics Groom(int count, int errors, std::int64_t micros) {
    RunMetrics m;
    for (int i = 0; i < count; ++i) {
        m.Record("groom", micros, i < errors);
    }
    return m;
}

TEST(SoakExpectation, ParsedAndChecked) {
    struct Case {
        const char* words;
        RunMetrics metrics;
        bool passed;
        const char* reason;
    };
    const Case cases[] = {
        {"p99 groom < 5ms", Groom(100, 0, 4000), true, "p99 of groom is 4.000 ms"},
        {"p99 groom < 5ms", Groom(100, 0, 6000), false,
         "p99 of groom is 6.000 ms, not under 5.000 ms"},
        {"max < 1s", Groom(10, 0, 999), true, "max of all exchanges is 0.999 ms"},
        {"p99.9 login < 5ms", Groom(10, 0, 1), false, "no login exchanges were made"},
        {"errors < 0.1%", Groom(2000, 1, 10), true,
         "errors of all exchanges are 0.05% (1 of 2000)"},
        {"errors < 0.1%", Groom(1000, 1, 10), false,
         "errors of all exchanges are 0.1% (1 of 1000), not under 0.1%"},
        {"errors groom < 3", Groom(10, 3, 10), false,
         "errors of groom are 30% (3 of 10), not under 3"},
    };
    for (const Case& c : cases) {
        const ParsedSoakExpectation parsed = ParseSoakExpectation(c.words);
        ASSERT_TRUE(parsed.expectation) << c.words << ": " << parsed.error;
        const SoakVerdict verdict = CheckSoakExpectation(*parsed.expectation, c.metrics);
        EXPECT_EQ(verdict.passed, c.passed) << c.words;
        EXPECT_EQ(verdict.reason, c.reason) << c.words;
    }
}

TEST(SoakExpectation, OtherExpectationsAreNotTaken) {
    for (const char* other : {"status ok", "id G1002", "within 250ms"}) {
        const ParsedSoakExpectation parsed = ParseSoakExpectation(other);
        EXPECT_FALSE(parsed.expectation) << other;
        EXPECT_EQ(parsed.error, "") << other;
    }
    struct Bad {
        const char* words;
        const char* error;
    };
    const Bad bad[] = {
        {"p99 groom 5ms", "write 'expect p99 [KIND] < LIMIT'"},
        {"p99 groom < fast", "'fast' is not a time like 5ms"},
        {"errors < 101%", "'101%' is not a count or a share like 0.1%"},
    };
    for (const Bad& b : bad) {
        const ParsedSoakExpectation parsed = ParseSoakExpectation(b.words);
        EXPECT_FALSE(parsed.expectation) << b.words;
        EXPECT_EQ(parsed.error, b.error);
    }
}

}  // namespace
}  // namespace kyr
