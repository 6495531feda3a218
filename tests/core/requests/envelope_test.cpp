#include "requests/envelope.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kyr {
namespace {

TEST(ProtocolVersionText, Table) {
    EXPECT_EQ(ProtocolVersionText(0), "2.0");
    EXPECT_EQ(ProtocolVersionText(1), "2.2");
    EXPECT_EQ(ProtocolVersionText(2), "2.3");
    EXPECT_EQ(ProtocolVersionText(3), "2.3");
    EXPECT_EQ(ProtocolVersionText(4), "2.1");
    EXPECT_EQ(ProtocolVersionText(5), "5.0");
}

TEST(ProtocolVersionText, IndexOutOfRangeGivesTheDefault) {
    EXPECT_EQ(ProtocolVersionText(-1), "5.0");
    EXPECT_EQ(ProtocolVersionText(6), "5.0");
    EXPECT_EQ(ProtocolVersionText(INT16_MAX), "5.0");
    EXPECT_EQ(ProtocolVersionText(INT16_MIN), "5.0");
}

TEST(RequestHead, DeclarationLineAndOpenStartTag) {
    const LocalTime now{2024, 3, 5, 3, 9, 7, 3};
    EXPECT_EQ(BuildRequestHead("G1000", "add", "login", "2.1", now),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<request id=\"G1000\" origin=\"gui\" destination=\"device\" command=\"add\""
              " category=\"login\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"2.1\""
              " platform-name=\"KYR-1000\"");
}

TEST(RequestHead, TakesTheTimeGiven) {
    const std::string a =
        BuildRequestHead("G1099", "update", "config", "5.0", {2024, 3, 5, 3, 9, 7, 3});
    const std::string b =
        BuildRequestHead("G1099", "update", "config", "5.0", {2024, 3, 5, 3, 9, 7, 3});
    const std::string c =
        BuildRequestHead("G1099", "update", "config", "5.0", {2024, 3, 5, 3, 9, 7, 4});
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("time=\"Tue Mar 05 09:07:03 EDT 2024\""), std::string::npos);
    EXPECT_NE(c.find("time=\"Tue Mar 05 09:07:04 EDT 2024\""), std::string::npos);
}

}  // namespace
}  // namespace kyr
