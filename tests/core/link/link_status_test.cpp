#include <gtest/gtest.h>

#include "link/link_status.h"

namespace kyr {
namespace {

struct StatusCase {
    int state;
    const char* text;
    bool connected;
    bool closes;
};

TEST(LinkStatus, EveryStateHasItsTextFlagAndClose) {
    const StatusCase cases[] = {
        {0, "Closed", false, false},
        {1, "Open", false, false},
        {2, "Listening", false, false},
        {3, "Connection pending", false, false},
        {4, "Resolving host", false, false},
        {5, "Host resolved", false, false},
        {6, "Connecting", false, false},
        {7, "Connected", true, false},
        {8, "Peer is closing the connection", false, true},
        {9, "Error", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const auto status = StatusForSocketState(c.state);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->text, c.text);
        EXPECT_EQ(status->connected, c.connected);
        EXPECT_EQ(status->closeSocket, c.closes);
    }
}

TEST(LinkStatus, StatesOutsideTheTableHaveNoStatus) {
    for (int state : {-1, 10, 11, 255, -32768, 32767}) {
        EXPECT_FALSE(StatusForSocketState(state).has_value()) << state;
    }
}

TEST(LinkStatus, ErrorPromptWritesTheNumberAsStrDoes) {
    EXPECT_EQ(TcpErrorPrompt("Connection refused", 10061),
              "Record this error and give it to engineering:  Description= Connection "
              "refused.  Error Number= 10061");
    EXPECT_EQ(TcpErrorPrompt("Odd", -5),
              "Record this error and give it to engineering:  Description= Odd.  Error "
              "Number=-5");
    EXPECT_EQ(TcpErrorPrompt("", 0),
              "Record this error and give it to engineering:  Description= .  Error Number= 0");
}

}  // namespace
}  // namespace kyr
