#include "requests/time_stamp.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kyr {
namespace {

struct StampCase {
    LocalTime time;
    const char* expected;
};

TEST(TimeStamp, Table) {
    const StampCase cases[] = {
        // the worked example
        {{2024, 3, 5, 3, 9, 7, 3}, "Tue Mar 05 09:07:03 EDT 2024"},
        // days below 10 get a leading zero, from 10 on they don't
        {{2024, 9, 9, 2, 12, 0, 0}, "Mon Sep 09 12:00:00 EDT 2024"},
        {{2024, 10, 10, 5, 12, 0, 0}, "Thu Oct 10 12:00:00 EDT 2024"},
        {{2023, 1, 1, 1, 0, 0, 0}, "Sun Jan 01 00:00:00 EDT 2023"},
        // between midnight and one o'clock
        {{2024, 2, 29, 5, 0, 59, 9}, "Thu Feb 29 00:59:09 EDT 2024"},
        // December
        {{2024, 12, 31, 3, 23, 59, 59}, "Tue Dec 31 23:59:59 EDT 2024"},
        {{2025, 12, 6, 7, 8, 30, 0}, "Sat Dec 06 08:30:00 EDT 2025"},
        // the remaining names
        {{2024, 4, 17, 4, 10, 11, 12}, "Wed Apr 17 10:11:12 EDT 2024"},
        {{2024, 5, 3, 6, 1, 2, 3}, "Fri May 03 01:02:03 EDT 2024"},
        {{2024, 6, 15, 7, 4, 5, 6}, "Sat Jun 15 04:05:06 EDT 2024"},
        {{2024, 7, 4, 5, 7, 8, 9}, "Thu Jul 04 07:08:09 EDT 2024"},
        {{2024, 8, 20, 3, 11, 22, 33}, "Tue Aug 20 11:22:33 EDT 2024"},
        {{2024, 11, 25, 2, 20, 40, 50}, "Mon Nov 25 20:40:50 EDT 2024"},
        // afternoon hours 13..23
        {{2024, 3, 5, 3, 13, 0, 1}, "Tue Mar 05 13:00:01 EDT 2024"},
        {{2024, 3, 5, 3, 14, 0, 1}, "Tue Mar 05 14:00:01 EDT 2024"},
        {{2024, 3, 5, 3, 15, 0, 1}, "Tue Mar 05 15:00:01 EDT 2024"},
        {{2024, 3, 5, 3, 16, 0, 1}, "Tue Mar 05 16:00:01 EDT 2024"},
        {{2024, 3, 5, 3, 17, 0, 1}, "Tue Mar 05 17:00:01 EDT 2024"},
        {{2024, 3, 5, 3, 18, 0, 1}, "Tue Mar 05 18:00:01 EDT 2024"},
        {{2024, 3, 5, 3, 19, 0, 1}, "Tue Mar 05 19:00:01 EDT 2024"},
        {{2024, 3, 5, 3, 20, 0, 1}, "Tue Mar 05 20:00:01 EDT 2024"},
        {{2024, 3, 5, 3, 21, 0, 1}, "Tue Mar 05 21:00:01 EDT 2024"},
        {{2024, 3, 5, 3, 22, 0, 1}, "Tue Mar 05 22:00:01 EDT 2024"},
        {{2024, 3, 5, 3, 23, 0, 1}, "Tue Mar 05 23:00:01 EDT 2024"},
    };
    for (const auto& c : cases) {
        const std::string stamp = BuildTimeStamp(c.time);
        EXPECT_EQ(stamp, c.expected);
        EXPECT_EQ(stamp.size(), 28u) << c.expected;
    }
}

TEST(TimeStamp, YearIsNotPadded) {
    EXPECT_EQ(BuildTimeStamp({999, 1, 2, 1, 3, 4, 5}), "Sun Jan 02 03:04:05 EDT 999");
    EXPECT_EQ(BuildTimeStamp({10000, 1, 2, 1, 3, 4, 5}), "Sun Jan 02 03:04:05 EDT 10000");
}

TEST(TimeStamp, OutOfRangeNamesDoNotFail) {
    EXPECT_EQ(BuildTimeStamp({2024, 13, 5, 8, 9, 7, 3}), "Sun Jan 05 09:07:03 EDT 2024");
    EXPECT_EQ(BuildTimeStamp({2024, 0, 5, 0, 9, 7, 3}), "Sat Dec 05 09:07:03 EDT 2024");
}

// Found by fuzz_requests: the smallest int as weekday or month overflowed
// (signed) while it was wrapped into range.
TEST(TimeStamp, ExtremeFieldsWrapWithoutOverflow) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    EXPECT_EQ(BuildTimeStamp({2024, kMin, 5, kMin, 9, 7, 3}), "Thu Apr 05 09:07:03 EDT 2024");
    EXPECT_EQ(BuildTimeStamp({2024, kMax, 5, kMax, 9, 7, 3}), "Sun Jul 05 09:07:03 EDT 2024");
    EXPECT_EQ(BuildTimeStamp({kMin, 1, kMin, 1, kMin, kMin, kMin}),
              "Sun Jan -2147483648 -2147483648:-2147483648:-2147483648 EDT -2147483648");
}

}  // namespace
}  // namespace kyr
