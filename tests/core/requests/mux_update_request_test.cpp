#include "requests/mux_update_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kyr {
namespace {

const LocalTime kClock{2024, 3, 5, 3, 9, 7, 3};  // Tue Mar 05 09:07:03 EDT 2024
const SessionValues kSession{"sid-55", "mgr-9", "mgr-9"};

const char* const kFirstLines =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<request id=\"G1099\" origin=\"gui\" destination=\"device\" command=\"update\""
    " category=\"config\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"5.0\""
    " platform-name=\"KYR-1000\" sid=\"sid-55\">\r\n"
    "  <path>\r\n"
    "    <manager id=\"mgr-9\" />\r\n"
    "    <farmer id=\"mgr-9\" />\r\n"
    "    <gige-output-line id=\"1/6o\" />\r\n"
    "    <gige-output-mux id=\"0000\" />\r\n"
    "  </path>\r\n";

TEST(OutputMuxUpdate, FullActive) {
    EXPECT_EQ(BuildOutputMuxUpdate(0, kSession, kClock),
              std::string(kFirstLines) +
                  "  <gige-output-mux id=\"0000\" name=\"output WXN_Lorimer_HD_SRC\""
                  " transport-stream-id=\"0\" type=\"3\" mux-ip=\"239.255.160.1\" dscp=\"0\""
                  " udp-port=\"8030\" arp-enabled=\"true\" total-rate=\"25000000\""
                  " total-reserved-rate=\"0\" null-packet-padding=\"true\" vlan-tagging=\"false\""
                  " vlan-priority=\"5\" vlan-id=\"-1\" rtp-header=\"false\" ttl=\"128\""
                  " loopback-enabled=\"false\" mpeg-output=\"active\" sdt-enabled=\"false\""
                  " use-input-pids=\"false\" source-udp-port=\"60005\" mpeg-packets=\"7\""
                  " software-scheduling=\"false\"><biss-definition mode=\"0\" session-word=\"\""
                  " suspended=\"false\" />\r\n"
                  "</gige-output-mux>\r\n"
                  "</request>\r\n");
}

TEST(OutputMuxUpdate, FullStandby) {
    EXPECT_EQ(BuildOutputMuxUpdate(1, kSession, kClock),
              std::string(kFirstLines) +
                  "  <gige-output-mux id=\"0000\" name=\"output WXN_Lorimer_HD_SRC\""
                  " transport-stream-id=\"0\" type=\"3\" mux-ip=\"239.255.160.1\" dscp=\"0\""
                  " udp-port=\"8030\" arp-enabled=\"true\" total-rate=\"25000000\""
                  " total-reserved-rate=\"0\" null-packet-padding=\"true\" vlan-tagging=\"false\""
                  " vlan-priority=\"5\" vlan-id=\"-1\" rtp-header=\"false\" ttl=\"128\""
                  " loopback-enabled=\"false\" mpeg-output=\"standby\" sdt-enabled=\"false\""
                  " use-input-pids=\"false\" source-udp-port=\"60005\" mpeg-packets=\"7\""
                  " software-scheduling=\"false\"><biss-definition mode=\"0\" session-word=\"\""
                  " suspended=\"false\" />\r\n"
                  "</gige-output-mux>\r\n"
                  "</request>\r\n");
}

TEST(OutputMuxUpdate, ShortActive) {
    EXPECT_EQ(BuildOutputMuxUpdate(2, kSession, kClock),
              std::string(kFirstLines) +
                  "  <gige-output-mux id=\"0000\" mpeg-output=\"active\">\r\n"
                  "</gige-output-mux>\r\n"
                  "</request>\r\n");
}

TEST(OutputMuxUpdate, ShortStandby) {
    EXPECT_EQ(BuildOutputMuxUpdate(3, kSession, kClock),
              std::string(kFirstLines) +
                  "  <gige-output-mux id=\"0000\" mpeg-output=\"standby\">\r\n"
                  "</gige-output-mux>\r\n"
                  "</request>\r\n");
}

TEST(OutputMuxUpdate, BeforeAnyLoginAnswer) {
    EXPECT_EQ(BuildOutputMuxUpdate(3, SessionValues{}, kClock),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<request id=\"G1099\" origin=\"gui\" destination=\"device\" command=\"update\""
              " category=\"config\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"5.0\""
              " platform-name=\"KYR-1000\" sid=\"\">\r\n"
              "  <path>\r\n"
              "    <manager id=\"\" />\r\n"
              "    <farmer id=\"\" />\r\n"
              "    <gige-output-line id=\"1/6o\" />\r\n"
              "    <gige-output-mux id=\"0000\" />\r\n"
              "  </path>\r\n"
              "  <gige-output-mux id=\"0000\" mpeg-output=\"standby\">\r\n"
              "</gige-output-mux>\r\n"
              "</request>\r\n");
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
