#include "requests/mux_update_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "expected_requests.h"

namespace kyr {
namespace {

const LocalTime kClock{2024, 3, 5, 3, 9, 7, 3};  // Tue Mar 05 09:07:03 EDT 2024
const SessionValues kSession{"sid-55", "mgr-9", "mgr-9"};

const test::ExpectedSession kExpectedSession{"sid-55", "mgr-9", "mgr-9"};

struct FormCase {
    std::int16_t index;
    const char* state;
    bool fullForm;
};

// The four buttons: full active, full standby, short active, short standby.
TEST(OutputMuxUpdate, EachButtonsFormAndState) {
    const FormCase cases[] = {
        {0, "active", true}, {1, "standby", true}, {2, "active", false}, {3, "standby", false}};
    for (const FormCase& c : cases) {
        EXPECT_EQ(BuildOutputMuxUpdate(c.index, kSession, kClock),
                  test::MuxUpdateBody({kExpectedSession, c.state, c.fullForm}))
            << "button " << c.index;
    }
}

TEST(OutputMuxUpdate, BeforeAnyLoginAnswer) {
    EXPECT_EQ(BuildOutputMuxUpdate(3, SessionValues{}, kClock),
              test::MuxUpdateBody({{"", "", ""}, "standby", false}));
}

TEST(OutputMuxUpdate, OtherIndexesFollowTheRule) {
    // at most 1: full form; 0 or 2: active, anything else standby
    const std::string minusOne = BuildOutputMuxUpdate(-1, kSession, kClock);
    EXPECT_NE(minusOne.find("<biss-definition"), std::string::npos);
    EXPECT_NE(minusOne.find("mpeg-output=\"standby\""), std::string::npos);
    EXPECT_EQ(BuildOutputMuxUpdate(7, kSession, kClock), BuildOutputMuxUpdate(3, kSession, kClock));
}

TEST(OutputMuxUpdate, EndsWithOneLineEndAndAlwaysDeclaresFive) {
    for (std::int16_t i = 0; i < 4; ++i) {
        const std::string body = BuildOutputMuxUpdate(i, kSession, kClock);
        EXPECT_TRUE(body.ends_with("\r\n</gige-output-mux>\r\n</request>\r\n")) << i;
        EXPECT_FALSE(body.ends_with("\r\n\r\n")) << i;
        EXPECT_NE(body.find(" protocol-version=\"5.0\" "), std::string::npos);
    }
}

TEST(OutputMuxUpdate, SessionValuesAreEscaped) {
    const std::string body = BuildOutputMuxUpdate(2, {"a\"b", "c&d", "e>f"}, kClock);
    EXPECT_NE(body.find(" sid=\"a&quot;b\">\r\n"), std::string::npos);
    EXPECT_NE(body.find("    <manager id=\"c&amp;d\" />\r\n"), std::string::npos);
    EXPECT_NE(body.find("    <farmer id=\"e&gt;f\" />\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kyr
