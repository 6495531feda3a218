#include "requests/login_request.h"

#include <gtest/gtest.h>

#include <string>

#include "link/http_frame.h"
#include "link/intake_rules.h"

namespace kyr {
namespace {

const LocalTime kClock{2024, 3, 5, 3, 9, 7, 3};  // Tue Mar 05 09:07:03 EDT 2024

TEST(LoginRequest, BodyTrimsUserAndPasswordAndKeepsInnerSpaces) {
    const MaskedRequest r = BuildLoginRequest("  Admin ", " pa ss ", 5, kClock);
    EXPECT_EQ(r.body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<request id=\"G1000\" origin=\"gui\" destination=\"device\" command=\"add\""
              " category=\"login\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"5.0\""
              " platform-name=\"KYR-1000\" type=\"push\">\r\n"
              "  <user name=\"Admin\" password=\"pa ss\" authentication=\"embedded\" />\r\n"
              "</request>\r\n"
              "\r\n");
    EXPECT_EQ(r.shown,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<request id=\"G1000\" origin=\"gui\" destination=\"device\" command=\"add\""
              " category=\"login\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"5.0\""
              " platform-name=\"KYR-1000\" type=\"push\">\r\n"
              "  <user name=\"Admin\" password=\"*****\" authentication=\"embedded\" />\r\n"
              "</request>\r\n"
              "\r\n");
}

TEST(LoginRequest, ProtocolVersionFollowsTheFirmwareIndex) {
    const MaskedRequest r = BuildLoginRequest("Admin", "x", 4, kClock);
    EXPECT_EQ(r.body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<request id=\"G1000\" origin=\"gui\" destination=\"device\" command=\"add\""
              " category=\"login\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"2.1\""
              " platform-name=\"KYR-1000\" type=\"push\">\r\n"
              "  <user name=\"Admin\" password=\"x\" authentication=\"embedded\" />\r\n"
              "</request>\r\n"
              "\r\n");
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
    EXPECT_EQ(r.body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<request id=\"G1000\" origin=\"gui\" destination=\"device\" command=\"add\""
              " category=\"login\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"5.0\""
              " platform-name=\"KYR-1000\" type=\"push\">\r\n"
              "  <user name=\"a&amp;b&lt;c&gt;&quot;d&quot;\" password=\"p&amp;&quot;&lt;&gt;\""
              " authentication=\"embedded\" />\r\n"
              "</request>\r\n"
              "\r\n");
    EXPECT_EQ(r.shown,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<request id=\"G1000\" origin=\"gui\" destination=\"device\" command=\"add\""
              " category=\"login\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"5.0\""
              " platform-name=\"KYR-1000\" type=\"push\">\r\n"
              "  <user name=\"a&amp;b&lt;c&gt;&quot;d&quot;\" password=\"********************\""
              " authentication=\"embedded\" />\r\n"
              "</request>\r\n"
              "\r\n");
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
    EXPECT_EQ(BuildLogoutRequest(session, 5, kClock),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<request id=\"G1004\" origin=\"gui\" destination=\"device\" command=\"remove\""
              " category=\"login\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"5.0\""
              " platform-name=\"KYR-1000\" sid=\"\" />\r\n"
              "\r\n");
}

TEST(LogoutRequest, AfterALoginAnswerCarriesItsSidAgainAndAgain) {
    SessionValues session;
    ApplyLoginAnswer(
        "HTTP/1.1 200 OK\r\n\r\n<response id=\"G1000\"><session sid=\"7f3a-19\""
        " manager-id=\"MGR2\" /></response>",
        session);
    const char* expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<request id=\"G1004\" origin=\"gui\" destination=\"device\" command=\"remove\""
        " category=\"login\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"2.3\""
        " platform-name=\"KYR-1000\" sid=\"7f3a-19\" />\r\n"
        "\r\n";
    EXPECT_EQ(BuildLogoutRequest(session, 2, kClock), expected);
    EXPECT_EQ(session.sessionId, "7f3a-19");
    EXPECT_EQ(BuildLogoutRequest(session, 3, kClock), expected);
}

TEST(LogoutRequest, SidIsEscaped) {
    SessionValues session;
    session.sessionId = "s\"&<>";
    EXPECT_EQ(BuildLogoutRequest(session, 0, kClock),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<request id=\"G1004\" origin=\"gui\" destination=\"device\" command=\"remove\""
              " category=\"login\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"2.0\""
              " platform-name=\"KYR-1000\" sid=\"s&quot;&amp;&lt;&gt;\" />\r\n"
              "\r\n");
}

}  // namespace
}  // namespace kyr
