#include "requests/mux_update_request.h"

#include "requests/envelope.h"
#include "text/xml_escape.h"

namespace kyr {

std::string BuildOutputMuxUpdate(std::int16_t buttonIndex, const SessionValues& session,
                                 const LocalTime& now) {
    const bool fullForm = buttonIndex <= 1;
    const bool active = buttonIndex == 0 || buttonIndex == 2;

    std::string out = BuildRequestHead("G1099", "update", "config", "5.0", now);
    out.reserve(out.size() + 1024);
    out += " sid=\"";
    out += EscapeXmlAttribute(session.sessionId);
    out += "\">\r\n";
    out += "  <path>\r\n";
    out += "    <manager id=\"";
    out += EscapeXmlAttribute(session.managerId);
    out += "\" />\r\n";
    out += "    <farmer id=\"";
    out += EscapeXmlAttribute(session.farmerId);
    out += "\" />\r\n";
    out += "    <gige-output-line id=\"1/6o\" />\r\n";
    out += "    <gige-output-mux id=\"0000\" />\r\n";
    out += "  </path>\r\n";
    out += "  <gige-output-mux id=\"0000\"";
    if (fullForm) {
        out +=
            " name=\"output WXN_Lorimer_HD_SRC\" transport-stream-id=\"0\" type=\"3\""
            " mux-ip=\"239.255.160.1\" dscp=\"0\" udp-port=\"8030\" arp-enabled=\"true\""
            " total-rate=\"25000000\" total-reserved-rate=\"0\" null-packet-padding=\"true\""
            " vlan-tagging=\"false\" vlan-priority=\"5\" vlan-id=\"-1\" rtp-header=\"false\""
            " ttl=\"128\" loopback-enabled=\"false\"";
    }
    out += " mpeg-output=\"";
    out += active ? "active" : "standby";
    out += '"';
    if (fullForm) {
        out +=
            " sdt-enabled=\"false\" use-input-pids=\"false\" source-udp-port=\"60005\""
            " mpeg-packets=\"7\" software-scheduling=\"false\"";
    }
    out += '>';
    if (fullForm) {
        out += "<biss-definition mode=\"0\" session-word=\"\" suspended=\"false\" />";
    }
    out += "\r\n";
    out += "</gige-output-mux>\r\n";
    out += "</request>\r\n";
    return out;
}

}  // namespace kyr
