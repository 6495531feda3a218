#include "expected_requests.h"

namespace kyr::test {
namespace {

constexpr std::string_view kFrameHead =
    "POST /xmlrq HTTP/1.1\r\n"
    "Content-Type: text/xml\r\n"
    "Cache-Control: no-cache\r\n"
    "Pragma: no-cache\r\n"
    "User-Agent: Java/1.6.0_26\r\n"
    "Host: {host}\r\n"
    "Accept: text/html, image/gif, image/jpeg, *; q=.2, */*; q=.2\r\n"
    "Connection: keep-alive\r\n"
    "Content-Length: {length}\r\n"
    "\r\n";

constexpr std::string_view kLoginBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<request id=\"G1000\" origin=\"gui\" destination=\"device\" command=\"add\""
    " category=\"login\" time=\"{time}\" protocol-version=\"{version}\""
    " platform-name=\"KYR-1000\" type=\"push\">\r\n"
    "  <user name=\"{user}\" password=\"{password}\" authentication=\"embedded\" />\r\n"
    "</request>\r\n"
    "\r\n";

constexpr std::string_view kLogoutBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<request id=\"G1004\" origin=\"gui\" destination=\"device\" command=\"remove\""
    " category=\"login\" time=\"{time}\" protocol-version=\"{version}\""
    " platform-name=\"KYR-1000\" sid=\"{sid}\" />\r\n"
    "\r\n";

constexpr std::string_view kGroomBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<request id=\"{id}\" origin=\"gui\" destination=\"device\" command=\"add\""
    " category=\"groom\" time=\"{time}\" protocol-version=\"{version}\""
    " platform-name=\"KYR-1000\" sid=\"{sid}\">\r\n"
    "  <path>\r\n"
    "    <manager id=\"{manager}\" />\r\n"
    "    <farmer id=\"{farmer}\" />\r\n"
    "    <gige-output-line id=\"{outLine}\" />\r\n"
    "    <gige-output-mux id=\"{outMux}\" />\r\n"
    "    <output-program id=\"{outProgram}\" />\r\n"
    "  </path>\r\n"
    "{actionDefs}\r\n"
    "{progGroom}\r\n"
    "      <primary>\r\n"
    "        <input>\r\n"
    "          <path>\r\n"
    "            <manager id=\"{manager}\" />\r\n"
    "            <farmer id=\"{farmer}\" />\r\n"
    "            <gige-input-line id=\"{inLine}\" />\r\n"
    "            <gige-input-mux id=\"{inMux}\" />\r\n"
    "            <input-program id=\"{inProgram}\" />\r\n"
    "          </path>\r\n"
    "          <map in-pid=\"-1\" type=\"-1\" />\r\n"
    "        </input>\r\n"
    "      </primary>\r\n"
    "{redundancy}"
    "    </prog-groom>\r\n"
    "  </action-defs>\r\n"
    "</request>\r\n"
    "\r\n";

constexpr std::string_view kRedundancyLines =
    "      <redundancy type=\"program\" switch-immediate=\"true\" back-to-primary=\"false\""
    " underflow-alarm-switch=\"all-video-audio\" underflow-interval=\"2\""
    " no-alarm-period=\"12\">\r\n"
    "        <input>\r\n"
    "          <path>\r\n"
    "            <manager id=\"{manager}\" />\r\n"
    "            <farmer id=\"{farmer}\" />\r\n"
    "            <gige-input-line id=\"{line}\" />\r\n"
    "            <gige-input-mux id=\"{mux}\" />\r\n"
    "            <input-program id=\"{program}\" />\r\n"
    "          </path>\r\n"
    "          <map in-pid=\"-1\" type=\"-1\" />\r\n"
    "        </input>\r\n"
    "      </redundancy>\r\n";

constexpr std::string_view kMuxUpdateBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<request id=\"G1099\" origin=\"gui\" destination=\"device\" command=\"update\""
    " category=\"config\" time=\"{time}\" protocol-version=\"5.0\""
    " platform-name=\"KYR-1000\" sid=\"{sid}\">\r\n"
    "  <path>\r\n"
    "    <manager id=\"{manager}\" />\r\n"
    "    <farmer id=\"{farmer}\" />\r\n"
    "    <gige-output-line id=\"1/6o\" />\r\n"
    "    <gige-output-mux id=\"0000\" />\r\n"
    "  </path>\r\n"
    "{muxLine}\r\n"
    "</gige-output-mux>\r\n"
    "</request>\r\n";

constexpr std::string_view kFullMuxLine =
    "  <gige-output-mux id=\"0000\" name=\"output WXN_Lorimer_HD_SRC\""
    " transport-stream-id=\"0\" type=\"3\" mux-ip=\"239.255.160.1\" dscp=\"0\""
    " udp-port=\"8030\" arp-enabled=\"true\" total-rate=\"25000000\""
    " total-reserved-rate=\"0\" null-packet-padding=\"true\" vlan-tagging=\"false\""
    " vlan-priority=\"5\" vlan-id=\"-1\" rtp-header=\"false\" ttl=\"128\""
    " loopback-enabled=\"false\" mpeg-output=\"{state}\" sdt-enabled=\"false\""
    " use-input-pids=\"false\" source-udp-port=\"60005\" mpeg-packets=\"7\""
    " software-scheduling=\"false\"><biss-definition mode=\"0\" session-word=\"\""
    " suspended=\"false\" />";

constexpr std::string_view kShortMuxLine =
    "  <gige-output-mux id=\"0000\" mpeg-output=\"{state}\">";

std::optional<std::string_view> ValueOf(Placeholders values, std::string_view name) {
    for (const auto& [key, value] : values) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

const std::array<GroomDialectLines, 6> kExpectedGroomDialects = {{
    {"2.0", "  <action-defs>",
     "    <prog-groom description=\"HD1\" priority=\"5\" recoder=\"hd-mpeg2-rec\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
    {"2.2", "  <action-defs force-disable-mred=\"false\" > ",
     "    <prog-groom description=\"1/1_1551\" ebif-filter-id=\"PASS_ALL_APPS\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
    {"2.3", "  <action-defs force-disable-mred=\"false\"> ",
     "    <prog-groom description=\"1/5_1\" ebif-filter-id=\"PASS_ALL_APPS\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
    {"2.3", "  <action-defs force-disable-mred=\"false\"> ",
     "    <prog-groom description=\"1/1_1\" ebif-filter-id=\"PASS_ALL_APPS\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
    {"2.1", "  <action-defs>",
     "    <prog-groom description=\"TRV\" ebif-filter-id=\"PASS_ALL_TRIGGERS\" priority=\"5\""
     " recoder=\"hd-mpeg2-rec\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
    {"5.0", "  <action-defs force-disable-mred=\"false\"> ",
     "    <prog-groom description=\"TRV\" encrypt-by-default=\"false\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\""
     " pass-descriptor=\"auto-pass-exclude-ca\" cue-conversion-enabled=\"false\""
     " priority=\"5\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
}};

std::string Filled(std::string_view text, Placeholders values) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            break;
        }
        const auto value = ValueOf(values, text.substr(open + 1, close - open - 1));
        out += text.substr(at, open - at);
        out += value.value_or(text.substr(open, close + 1 - open));
        at = close + 1;
    }
    out += text.substr(at < text.size() ? at : text.size());
    return out;
}

std::string FramedRequest(std::string_view body, std::string_view hostAndPort) {
    return Filled(kFrameHead, {{"host", hostAndPort}, {"length", std::to_string(body.size())}}) +
           std::string(body);
}

std::string LoginBody(const ExpectedLogin& login) {
    return Filled(kLoginBody, {{"time", login.time},
                               {"version", login.version},
                               {"user", login.user},
                               {"password", login.password}});
}

std::string LogoutBody(const ExpectedLogout& logout) {
    return Filled(kLogoutBody,
                  {{"time", logout.time}, {"version", logout.version}, {"sid", logout.sid}});
}

std::string GroomBody(const ExpectedGroom& groom) {
    const GroomDialectLines& dialect = kExpectedGroomDialects.at(groom.dialect);
    const ExpectedSession& s = groom.session;
    const std::string redundancy =
        groom.mirror ? Filled(kRedundancyLines, {{"manager", s.manager},
                                                 {"farmer", s.farmer},
                                                 {"line", groom.mirror->line},
                                                 {"mux", groom.mirror->mux},
                                                 {"program", groom.mirror->program}})
                     : std::string();
    return Filled(kGroomBody, {{"id", groom.id},
                               {"time", groom.time},
                               {"version", groom.version.value_or(std::string(dialect.version))},
                               {"sid", s.sid},
                               {"manager", s.manager},
                               {"farmer", s.farmer},
                               {"outLine", groom.output.line},
                               {"outMux", groom.output.mux},
                               {"outProgram", groom.output.program},
                               {"actionDefs", dialect.actionDefsLine},
                               {"progGroom", dialect.progGroomLine},
                               {"inLine", groom.input.line},
                               {"inMux", groom.input.mux},
                               {"inProgram", groom.input.program},
                               {"redundancy", redundancy}});
}

std::string MuxUpdateBody(const ExpectedMuxUpdate& update) {
    const std::string muxLine =
        Filled(update.fullForm ? kFullMuxLine : kShortMuxLine, {{"state", update.state}});
    return Filled(kMuxUpdateBody, {{"time", update.time},
                                   {"sid", update.session.sid},
                                   {"manager", update.session.manager},
                                   {"farmer", update.session.farmer},
                                   {"muxLine", muxLine}});
}

}  // namespace kyr::test
