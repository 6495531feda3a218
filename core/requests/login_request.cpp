#include "requests/login_request.h"

#include "requests/envelope.h"
#include "text/text_rules.h"
#include "text/xml_escape.h"

namespace kyr {

MaskedRequest BuildLoginRequest(std::string_view userText, std::string_view passwordText,
                                std::int16_t firmwareIndex, const LocalTime& now) {
    const std::string user = EscapeXmlAttribute(TrimSpaces(userText));
    const std::string password = EscapeXmlAttribute(TrimSpaces(passwordText));

    MaskedRequest r;
    r.body = BuildRequestHead("G1000", "add", "login", ProtocolVersionText(firmwareIndex), now);
    r.body += " type=\"push\">\r\n";
    r.body += "  <user name=\"";
    r.body += user;
    r.body += "\" password=\"";
    const std::size_t passwordAt = r.body.size();
    r.body += password;
    r.body += "\" authentication=\"embedded\" />\r\n";
    r.body += "</request>\r\n\r\n";

    // The display text is made from the finished body, so both carry the same
    // time stamp; one '*' per byte keeps every length and count the same.
    r.shown = r.body;
    r.shown.replace(passwordAt, password.size(), password.size(), '*');
    return r;
}

std::string BuildLogoutRequest(const SessionValues& session, std::int16_t firmwareIndex,
                               const LocalTime& now) {
    std::string body =
        BuildRequestHead("G1004", "remove", "login", ProtocolVersionText(firmwareIndex), now);
    body += " sid=\"";
    body += EscapeXmlAttribute(session.sessionId);
    body += "\" />\r\n\r\n";
    return body;
}

}  // namespace kyr
