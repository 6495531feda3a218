#include <gtest/gtest.h>

#include "text/caption.h"
#include "text/text_rules.h"

namespace kyr {
namespace {

TEST(TrimSpaces, RemovesOnlySpacesAtEitherEnd) {
    EXPECT_EQ(TrimSpaces("  Admin "), "Admin");
    EXPECT_EQ(TrimSpaces("   "), "");
    EXPECT_EQ(TrimSpaces(""), "");
    EXPECT_EQ(TrimSpaces(" a b "), "a b");
    EXPECT_EQ(TrimSpaces("\tx\t"), "\tx\t");
}

TEST(Caption, VersionNumbersArePlainDecimal) {
    EXPECT_EQ(BuildCaption(kDesignedCaption, 0, 0, 25),
              "Teravane Inc.  KYR-1000 XML Test Program 0.0.25");
    EXPECT_EQ(BuildCaption("X", 10, 2, 3), "X 10.2.3");
}

}  // namespace
}  // namespace kyr
