#include "console_requests.h"

namespace kyr::sim::test {
namespace {

const QByteArray kTime = "Tue Mar 05 09:07:03 EDT 2024";

const QByteArray kLoginBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<request id=\"G1000\" origin=\"gui\" destination=\"device\" command=\"add\" "
    "category=\"login\" "
    "time=\"{time}\" protocol-version=\"{version}\" platform-name=\"KYR-1000\" type=\"push\">\r\n"
    "  <user name=\"{user}\" password=\"{password}\" authentication=\"embedded\" />\r\n"
    "</request>\r\n"
    "\r\n";

const QByteArray kLogoutBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<request id=\"G1004\" origin=\"gui\" destination=\"device\" command=\"remove\" "
    "category=\"login\" "
    "time=\"{time}\" protocol-version=\"{version}\" platform-name=\"KYR-1000\" sid=\"{sid}\" />\r\n"
    "\r\n";

const QByteArray kGroomBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<request id=\"{id}\" origin=\"gui\" destination=\"device\" command=\"add\" category=\"groom\" "
    "time=\"{time}\" protocol-version=\"{version}\" platform-name=\"KYR-1000\" sid=\"{sid}\">\r\n"
    "  <path>\r\n"
    "    <manager id=\"{manager}\" />\r\n"
    "    <farmer id=\"{manager}\" />\r\n"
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
    "            <farmer id=\"{manager}\" />\r\n"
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

const QByteArray kRedundancyLines =
    "      <redundancy type=\"program\" switch-immediate=\"true\" back-to-primary=\"false\" "
    "underflow-alarm-switch=\"all-video-audio\" underflow-interval=\"2\" "
    "no-alarm-period=\"12\">\r\n"
    "        <input>\r\n"
    "          <path>\r\n"
    "            <manager id=\"{manager}\" />\r\n"
    "            <farmer id=\"{manager}\" />\r\n"
    "            <gige-input-line id=\"{mirrorLine}\" />\r\n"
    "            <gige-input-mux id=\"{mirrorMux}\" />\r\n"
    "            <input-program id=\"{mirrorProgram}\" />\r\n"
    "          </path>\r\n"
    "          <map in-pid=\"-1\" type=\"-1\" />\r\n"
    "        </input>\r\n"
    "      </redundancy>\r\n";

const QByteArray kUpdateBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<request id=\"G1099\" origin=\"gui\" destination=\"device\" command=\"update\" "
    "category=\"config\" "
    "time=\"{time}\" protocol-version=\"5.0\" platform-name=\"KYR-1000\" sid=\"{sid}\">\r\n"
    "  <path>\r\n"
    "    <manager id=\"{manager}\" />\r\n"
    "    <farmer id=\"{manager}\" />\r\n"
    "    <gige-output-line id=\"1/6o\" />\r\n"
    "    <gige-output-mux id=\"0000\" />\r\n"
    "  </path>\r\n"
    "{muxLine}\r\n"
    "</gige-output-mux>\r\n"
    "</request>\r\n";

const QByteArray kFullMuxLine =
    "  <gige-output-mux id=\"0000\" name=\"output WXN_Lorimer_HD_SRC\" transport-stream-id=\"0\" "
    "type=\"3\" mux-ip=\"239.255.160.1\" dscp=\"0\" udp-port=\"8030\" arp-enabled=\"true\" "
    "total-rate=\"25000000\" total-reserved-rate=\"0\" null-packet-padding=\"true\" "
    "vlan-tagging=\"false\" vlan-priority=\"5\" vlan-id=\"-1\" rtp-header=\"false\" ttl=\"128\" "
    "loopback-enabled=\"false\" mpeg-output=\"{state}\" sdt-enabled=\"false\" "
    "use-input-pids=\"false\" source-udp-port=\"60005\" mpeg-packets=\"7\" "
    "software-scheduling=\"false\"><biss-definition mode=\"0\" session-word=\"\" "
    "suspended=\"false\" />";

const QByteArray kShortMuxLine = "  <gige-output-mux id=\"0000\" mpeg-output=\"{state}\">";

const QByteArray kBitRates = " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">";

}  // namespace

const QList<GroomDialect> kGroomDialects = {
    {"2.0", "  <action-defs>",
     "    <prog-groom description=\"HD1\" priority=\"5\" recoder=\"hd-mpeg2-rec\"" + kBitRates},
    {"2.2", "  <action-defs force-disable-mred=\"false\" > ",
     "    <prog-groom description=\"1/1_1551\" ebif-filter-id=\"PASS_ALL_APPS\" "
     "cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\"" +
         kBitRates},
    {"2.3", "  <action-defs force-disable-mred=\"false\"> ",
     "    <prog-groom description=\"1/5_1\" ebif-filter-id=\"PASS_ALL_APPS\" "
     "cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\"" +
         kBitRates},
    {"2.3", "  <action-defs force-disable-mred=\"false\"> ",
     "    <prog-groom description=\"1/1_1\" ebif-filter-id=\"PASS_ALL_APPS\" "
     "cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\"" +
         kBitRates},
    {"2.1", "  <action-defs>",
     "    <prog-groom description=\"TRV\" ebif-filter-id=\"PASS_ALL_TRIGGERS\" priority=\"5\" "
     "recoder=\"hd-mpeg2-rec\"" +
         kBitRates},
    {"5.0", "  <action-defs force-disable-mred=\"false\"> ",
     "    <prog-groom description=\"TRV\" encrypt-by-default=\"false\" "
     "cue-insertion-enabled=\"false\" pass-streams=\"false\" "
     "pass-descriptor=\"auto-pass-exclude-ca\" "
     "cue-conversion-enabled=\"false\" priority=\"5\"" +
         kBitRates},
};

QByteArray frameRequest(const QByteArray& body, quint16 port) {
    return "POST /xmlrq HTTP/1.1\r\n"
           "Content-Type: text/xml\r\n"
           "Cache-Control: no-cache\r\n"
           "Pragma: no-cache\r\n"
           "User-Agent: Java/1.6.0_26\r\n"
           "Host: 127.0.0.1:" +
           QByteArray::number(port) +
           "\r\n"
           "Accept: text/html, image/gif, image/jpeg, *; q=.2, */*; q=.2\r\n"
           "Connection: keep-alive\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) +
           "\r\n"
           "\r\n" +
           body;
}

QByteArray fill(QByteArray text, const QList<QPair<QByteArray, QByteArray>>& values) {
    for (const auto& [name, value] : values) {
        text.replace("{" + name + "}", value);
    }
    return text;
}

QByteArray loginBody(const QByteArray& user, const QByteArray& password,
                     const QByteArray& version) {
    return fill(kLoginBody,
                {{"time", kTime}, {"version", version}, {"user", user}, {"password", password}});
}

QByteArray logoutBody(const QByteArray& sid, const QByteArray& version) {
    return fill(kLogoutBody, {{"time", kTime}, {"version", version}, {"sid", sid}});
}

QByteArray groomBody(const Groom& groom) {
    const auto& dialect = kGroomDialects.at(groom.dialect);
    const QByteArray redundancy =
        groom.mirror ? fill(kRedundancyLines, {{"mirrorLine", groom.mirror->line},
                                               {"mirrorMux", groom.mirror->mux},
                                               {"mirrorProgram", groom.mirror->program}})
                     : QByteArray();
    // The redundancy lines go in first: they hold {manager} too.
    return fill(kGroomBody, {{"redundancy", redundancy},
                             {"id", groom.id},
                             {"time", kTime},
                             {"version", groom.version.value_or(dialect.version)},
                             {"sid", groom.session.sid},
                             {"manager", groom.session.managerId},
                             {"outLine", groom.output.line},
                             {"outMux", groom.output.mux},
                             {"outProgram", groom.output.program},
                             {"actionDefs", dialect.actionDefsLine},
                             {"progGroom", dialect.progGroomLine},
                             {"inLine", groom.input.line},
                             {"inMux", groom.input.mux},
                             {"inProgram", groom.input.program}});
}

QByteArray updateBody(const Session& session, const QByteArray& state, bool fullForm) {
    return fill(kUpdateBody, {{"muxLine", fullForm ? kFullMuxLine : kShortMuxLine},
                              {"time", kTime},
                              {"sid", session.sid},
                              {"manager", session.managerId},
                              {"state", state}});
}

}  // namespace kyr::sim::test
