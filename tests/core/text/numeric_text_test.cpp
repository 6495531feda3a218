#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "text/numeric_text.h"

namespace kyr {
namespace {

struct PortCase {
    const char* text;
    std::int64_t port;
};

TEST(PortNumber, TextsReadAsTheTcpPortBoxIsRead) {
    const PortCase cases[] = {
        {" 8080 ", 8080},
        {"8080abc", 8080},
        {"abc", 0},
        {"", 0},
        {"80.5", 80},  // halves go to the even neighbour
        {"81.5", 82},
        {"80.51", 81},
        {"&H1F90", 8080},
        {"&h1f90", 8080},
        {"&O17620", 8080},
        {"-1", -1},
        {"1e3", 1000},
        {"1E3", 1000},
        {"1e", 1},
        {"99999999999", 99999999999},
        {"8 0\t8\n0", 8080},  // spaces, tabs and line feeds anywhere are skipped
        {"+8080", 8080},
        {".5", 0},
        {"1.5e1", 15},
        {"2.5", 2},
        {"-2.5", -2},
        {"8080\r", 8080},  // a carriage return ends the number
        {"1e400", std::numeric_limits<std::int64_t>::max()},
        {"-1e400", std::numeric_limits<std::int64_t>::min()},
        {"1e-400", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortNumberFromText(c.text), c.port) << '"' << c.text << '"';
    }
}

TEST(NumericValue, ReadsFractionsAndExponents) {
    EXPECT_DOUBLE_EQ(ReadNumericValue("1.0"), 1.0);
    EXPECT_DOUBLE_EQ(ReadNumericValue("1 0"), 10.0);
    EXPECT_DOUBLE_EQ(ReadNumericValue("-1.25e-2xyz"), -0.0125);
    EXPECT_DOUBLE_EQ(ReadNumericValue("&HFF"), 255.0);
    EXPECT_DOUBLE_EQ(ReadNumericValue("&O8"), 0.0);  // 8 is no octal digit
    EXPECT_TRUE(std::isinf(ReadNumericValue("9e999")));
}

// Found by fuzz_numeric: a number too small for a double was read as infinite
// when its exponent was not negative, and one too large as 0 when it was.
TEST(NumericValue, BeyondTheRangeOfADoubleByItsSizeNotItsExponentSign) {
    const std::string zeros(350, '0');
    EXPECT_EQ(ReadNumericValue("0." + zeros + "1"), 0.0);
    EXPECT_EQ(ReadNumericValue("0." + zeros + "1e+5"), 0.0);
    EXPECT_EQ(ReadNumericValue("-." + zeros + "1"), 0.0);
    EXPECT_EQ(PortNumberFromText("0." + zeros + "1"), 0);
    EXPECT_TRUE(std::isinf(ReadNumericValue("1" + zeros + "e-5")));
    EXPECT_TRUE(std::isinf(ReadNumericValue("1" + zeros)));
    EXPECT_EQ(ReadNumericValue("-1" + zeros + "e-5"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(PortNumberFromText("1" + zeros + "e-5"), std::numeric_limits<std::int64_t>::max());
    // Within the range the exponent still counts both ways.
    EXPECT_DOUBLE_EQ(ReadNumericValue("1" + zeros + "e-340"), 1e10);
    EXPECT_DOUBLE_EQ(ReadNumericValue("0." + zeros + "1e341"), 1e-10);
    EXPECT_EQ(ReadNumericValue("0e99999999999999999999"), 0.0);
}

TEST(NumericValue, OneExactly) {
    for (const char* on : {"1", "01", "1.0", "+1", "1abc", "1  ", " 1", "1e0", "&H1"}) {
        EXPECT_TRUE(IsNumericOne(on)) << on;
    }
    for (const char* off : {"0", "", "2", "-1", "1.5", "1 0", "True", "yes", "0.999"}) {
        EXPECT_FALSE(IsNumericOne(off)) << off;
    }
}

}  // namespace
}  // namespace kyr
