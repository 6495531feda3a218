#include "requests/envelope.h"

#include <array>

#include "requests/firmware.h"
#include "text/xml_escape.h"

namespace kyr {

std::string_view ProtocolVersionText(std::int16_t firmwareIndex) {
    return FirmwareAt(firmwareIndex).protocolVersion;
}

std::string BuildRequestHead(std::string_view requestId, std::string_view command,
                             std::string_view category, std::string_view protocolVersion,
                             const LocalTime& now) {
    std::string out;
    out.reserve(256);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    out += "<request id=\"";
    out += EscapeXmlAttribute(requestId);
    out += "\" origin=\"gui\" destination=\"device\" command=\"";
    out += EscapeXmlAttribute(command);
    out += "\" category=\"";
    out += EscapeXmlAttribute(category);
    out += "\" time=\"";
    out += BuildTimeStamp(now);
    out += "\" protocol-version=\"";
    out += EscapeXmlAttribute(protocolVersion);
    out += "\" platform-name=\"KYR-1000\"";
    return out;
}

}  // namespace kyr
