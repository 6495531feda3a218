#include "link/http_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "expected_requests.h"

namespace kyr {
namespace {

// The framed text with the given Host value, for the body "<x/>\r\n" (6 bytes).
std::string FramedSmallBody(const std::string& hostLineValue) {
    return test::FramedRequest("<x/>\r\n", hostLineValue);
}

TEST(FrameHttpRequest, NineHeaderLinesEmptyLineAndBody) {
    EXPECT_EQ(FrameHttpRequest("127.0.0.1", "8080", "<x/>\r\n"),
              "POST /xmlrq HTTP/1.1\r\n"
              "Content-Type: text/xml\r\n"
              "Cache-Control: no-cache\r\n"
              "Pragma: no-cache\r\n"
              "User-Agent: Java/1.6.0_26\r\n"
              "Host: 127.0.0.1:8080\r\n"
              "Accept: text/html, image/gif, image/jpeg, *; q=.2, */*; q=.2\r\n"
              "Connection: keep-alive\r\n"
              "Content-Length: 6\r\n"
              "\r\n"
              "<x/>\r\n");
}

TEST(FrameHttpRequest, EmptyOrAllSpaceHostGivesLoopback) {
    EXPECT_EQ(FrameHttpRequest("", "8080", "<x/>\r\n"), FramedSmallBody("127.0.0.1:8080"));
    EXPECT_EQ(FrameHttpRequest("    ", "8080", "<x/>\r\n"), FramedSmallBody("127.0.0.1:8080"));
}

TEST(FrameHttpRequest, HostAndPortAreTrimmed) {
    EXPECT_EQ(FrameHttpRequest("  localhost ", " 8080  ", "<x/>\r\n"),
              FramedSmallBody("localhost:8080"));
    EXPECT_EQ(FrameHttpRequest(" 127.0.0.2", "80", "<x/>\r\n"), FramedSmallBody("127.0.0.2:80"));
}

TEST(FrameHttpRequest, PortTextIsUsedAsTyped) {
    EXPECT_EQ(FrameHttpRequest("127.0.0.1", " 80 80x ", "<x/>\r\n"),
              FramedSmallBody("127.0.0.1:80 80x"));
    EXPECT_EQ(FrameHttpRequest("127.0.0.1", "&H1F90", "<x/>\r\n"),
              FramedSmallBody("127.0.0.1:&H1F90"));
    EXPECT_EQ(FrameHttpRequest("127.0.0.1", "0080", "<x/>\r\n"), FramedSmallBody("127.0.0.1:0080"));
    EXPECT_EQ(FrameHttpRequest("127.0.0.1", "", "<x/>\r\n"), FramedSmallBody("127.0.0.1:"));
}

TEST(FrameHttpRequest, ControlCharactersInHostAndPortAreDropped) {
    EXPECT_EQ(FrameHttpRequest("127.0.0.1\r\nX-Injected: 1", "8080", "<x/>\r\n"),
              FramedSmallBody("127.0.0.1X-Injected: 1:8080"));
    EXPECT_EQ(FrameHttpRequest("local\thost\x7F", "80\n80", "<x/>\r\n"),
              FramedSmallBody("localhost:8080"));
    EXPECT_EQ(FrameHttpRequest(std::string("\0\r\n\x1B", 4), std::string(" 8\0 ", 4), "<x/>\r\n"),
              FramedSmallBody("127.0.0.1:8"));
    // a control character between spaces: dropped first, then the spaces are trimmed
    EXPECT_EQ(FrameHttpRequest(" \t localhost \r ", " \n 8080 \n ", "<x/>\r\n"),
              FramedSmallBody("localhost:8080"));
}

TEST(FrameHttpRequest, ContentLengthIsTheBodyByteCountAndTheBodyIsUnchanged) {
    const std::string body = "caf\xC3\xA9\r\n\r\n";  // 9 bytes
    const std::string framed = FrameHttpRequest("127.0.0.1", "80", body);
    EXPECT_NE(framed.find("\r\nContent-Length: 9\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(framed.ends_with("\r\n\r\n" + body));

    const std::string withNul("a\0b", 3);
    const std::string framedNul = FrameHttpRequest("127.0.0.1", "80", withNul);
    EXPECT_NE(framedNul.find("Content-Length: 3\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(framedNul.ends_with(withNul));

    EXPECT_NE(FrameHttpRequest("127.0.0.1", "80", "").find("Content-Length: 0\r\n\r\n"),
              std::string::npos);
    EXPECT_TRUE(FrameHttpRequest("127.0.0.1", "80", "").ends_with("Content-Length: 0\r\n\r\n"));

    const std::string big(12345, 'x');
    EXPECT_NE(FrameHttpRequest("127.0.0.1", "80", big).find("Content-Length: 12345\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace kyr
