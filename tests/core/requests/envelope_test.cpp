#include "requests/envelope.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "expected_requests.h"

namespace kyr {
namespace {

// Every request declares the version of the firmware chosen, the one whose
// groom dialect the device then expects (the tests' own table of dialects).
TEST(ProtocolVersionText, EachFirmwareDeclaresTheVersionOfItsDialect) {
    const auto& dialects = test::kExpectedGroomDialects;
    for (std::int16_t index = 0; index < std::int16_t(dialects.size()); ++index) {
        EXPECT_EQ(ProtocolVersionText(index), dialects[std::size_t(index)].version) << index;
    }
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
