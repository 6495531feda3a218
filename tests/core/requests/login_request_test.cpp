#include "requests/login_request.h"

#include <gtest/gtest.h>

#include <string>

#include "expected_requests.h"
#include "link/http_frame.h"
#include "link/intake_rules.h"

namespace kyr {
namespace {

using test::ExpectedLogin;
using test::ExpectedLogout;
using test::LoginBody;
using test::LogoutBody;

const LocalTime kClock{2024, 3, 5, 3, 9, 7, 3};  // Tue Mar 05 09:07:03 EDT 2024

TEST(LoginRequest, BodyTrimsUserAndPasswordAndKeepsInnerSpaces) {
    const MaskedRequest r = BuildLoginRequest("  Admin ", " pa ss ", 5, kClock);
    EXPECT_EQ(r.body, LoginBody({.user = "Admin", .password = "pa ss"}));
    EXPECT_EQ(r.shown, LoginBody({.user = "Admin", .password = "*****"}));
}

TEST(LoginRequest, ProtocolVersionFollowsTheFirmwareIndex) {
    const MaskedRequest r = BuildLoginRequest("Admin", "x", 4, kClock);
    EXPECT_EQ(r.body, LoginBody({.user = "Admin", .password = "x", .version = "2.1"}));
}

TEST(LoginRequest, EmptyOrAllSpacePasswordIsSentEmpty) {
    for (const char* password : {"", "    "}) {
        const MaskedRequest r = BuildLoginRequest("", password, 0, kClock);
        const std::string line3 =
            "  <user name=\"\" password=\"\" authentication=\"embedded\" />\r\n";
        EXPECT_NE(r.body.find(line3), std::string::npos);
        EXPECT_EQ(r.shown, r.body);
    }
}

TEST(LoginRequest, SpecialCharactersAreEscapedAndTheMaskCoversTheEscapedValue) {
    const MaskedRequest r = BuildLoginRequest(" a&b<c>\"d\" ", " p&\"<> ", 5, kClock);
    const std::string user = "a&amp;b&lt;c&gt;&quot;d&quot;";
    EXPECT_EQ(r.body, LoginBody({.user = user, .password = "p&amp;&quot;&lt;&gt;"}));
    EXPECT_EQ(r.shown, LoginBody({.user = user, .password = "********************"}));
    EXPECT_EQ(r.shown.size(), r.body.size());
}

TEST(LoginRequest, MaskedFramedTextHasTheRealLengths) {
    const MaskedRequest r = BuildLoginRequest("Admin", "s3cr\xC3\xA9t", 5, kClock);
    const std::string framed = FrameHttpRequest("127.0.0.1", "80", r.body);
    const std::string shown = FrameHttpRequest("127.0.0.1", "80", r.shown);
    EXPECT_EQ(shown.size(), framed.size());
    EXPECT_NE(framed.find("password=\"s3cr\xC3\xA9t\""), std::string::npos);
    EXPECT_NE(shown.find("password=\"*******\""), std::string::npos);
    EXPECT_EQ(shown.find("s3cr"), std::string::npos);
    EXPECT_NE(shown.find("Content-Length: " + std::to_string(r.body.size()) + "\r\n"),
              std::string::npos);
}

TEST(LoginRequest, PasswordTextElsewhereInTheBodyIsNotMasked) {
    // The user name holds the same text as the password: only the password is masked.
    const MaskedRequest r = BuildLoginRequest("Admin", "Admin", 5, kClock);
    EXPECT_NE(r.shown.find("<user name=\"Admin\" password=\"*****\" "), std::string::npos);
}

TEST(LogoutRequest, BeforeAnyLoginAnswerCarriesAnEmptySid) {
    const SessionValues session;
    EXPECT_EQ(BuildLogoutRequest(session, 5, kClock), LogoutBody({.sid = ""}));
}

TEST(LogoutRequest, AfterALoginAnswerCarriesItsSidAgainAndAgain) {
    SessionValues session;
    ApplyLoginAnswer(
        "HTTP/1.1 200 OK\r\n\r\n<response id=\"G1000\"><session sid=\"7f3a-19\""
        " manager-id=\"MGR2\" /></response>",
        session);
    const std::string expected = LogoutBody({.sid = "7f3a-19", .version = "2.3"});
    EXPECT_EQ(BuildLogoutRequest(session, 2, kClock), expected);
    EXPECT_EQ(session.sessionId, "7f3a-19");
    EXPECT_EQ(BuildLogoutRequest(session, 3, kClock), expected);
}

TEST(LogoutRequest, SidIsEscaped) {
    SessionValues session;
    session.sessionId = "s\"&<>";
    EXPECT_EQ(BuildLogoutRequest(session, 0, kClock),
              LogoutBody({.sid = "s&quot;&amp;&lt;&gt;", .version = "2.0"}));
}

}  // namespace
}  // namespace kyr
