#include "requests/groom_request.h"

#include <array>

#include "requests/envelope.h"
#include "requests/firmware.h"
#include "text/text_rules.h"
#include "text/xml_chars.h"
#include "text/xml_escape.h"

namespace kyr {

namespace {

// indent + "<" + element + " id=\"" + value + "\" />" + CRLF
void AppendIdLine(std::string& out, std::string_view indent, std::string_view element,
                  std::string_view escapedValue) {
    out += indent;
    out += '<';
    out += element;
    out += " id=\"";
    out += escapedValue;
    out += "\" />\r\n";
}

std::string TrimmedEscaped(std::string_view boxText) {
    return EscapeXmlAttribute(TrimSpaces(boxText));
}

// The input element of the primary feed and of the redundant (mirror) feed.
void AppendInput(std::string& out, const std::string& manager, const std::string& farmer,
                 std::string_view line, std::string_view mux, std::string_view program) {
    out += "        <input>\r\n";
    out += "          <path>\r\n";
    AppendIdLine(out, "            ", "manager", manager);
    AppendIdLine(out, "            ", "farmer", farmer);
    AppendIdLine(out, "            ", "gige-input-line", TrimmedEscaped(line));
    AppendIdLine(out, "            ", "gige-input-mux", TrimmedEscaped(mux));
    AppendIdLine(out, "            ", "input-program", TrimmedEscaped(program));
    out += "          </path>\r\n";
    out += "          <map in-pid=\"-1\" type=\"-1\" />\r\n";
    out += "        </input>\r\n";
}

bool IsBlank(std::string_view boxText) {
    return boxText.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

namespace {

struct NamedId {
    const std::string GroomIds::*id;
    std::string_view message;
};

constexpr NamedId kCarriedIds[] = {
    {&GroomIds::inLine,
     "Please remove the control character from the Input Line ID for the "
     "source service"},
    {&GroomIds::inMux,
     "Please remove the control character from the Input Mux ID for the "
     "source service"},
    {&GroomIds::inProgram,
     "Please remove the control character from the Input Program ID for "
     "the source service"},
    {&GroomIds::outLine,
     "Please remove the control character from the Output Line ID for the "
     "destination service"},
    {&GroomIds::outMux,
     "Please remove the control character from the Output Mux ID for the "
     "destination service"},
    {&GroomIds::outProgram,
     "Please remove the control character from the Output Program ID "
     "for the destination service"},
};

constexpr NamedId kCarriedMirrorIds[] = {
    {&GroomIds::mirrorLine,
     "Please remove the control character from the Mirror Input Line ID "
     "for the source service"},
    {&GroomIds::mirrorMux,
     "Please remove the control character from the Mirror Input Mux ID "
     "for the source service"},
    {&GroomIds::mirrorProgram,
     "Please remove the control character from the Mirror Input "
     "Program ID for the source service"},
};

// The first id, in box order, that no request could carry; the mirror ids
// only when the redundancy block carries them.
std::optional<std::string_view> ControlCharacterMessage(const GroomIds& ids) {
    for (const NamedId& named : kCarriedIds) {
        if (!XmlCanCarry(ids.*named.id)) {
            return named.message;
        }
    }
    if (ids.mirrorEnabled) {
        for (const NamedId& named : kCarriedMirrorIds) {
            if (!XmlCanCarry(ids.*named.id)) {
                return named.message;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> GroomValidationMessage(const GroomIds& ids) {
    if (IsBlank(ids.inLine)) {
        return "Please enter the Input Line ID for the source service";
    }
    if (IsBlank(ids.inMux)) {
        return "Please enter the Input Mux ID for the source service";
    }
    if (IsBlank(ids.inProgram)) {
        return "Please enter the Input Program ID for the source service";
    }
    if (IsBlank(ids.outLine)) {
        return "Please enter the Output Line ID for the destination service";
    }
    if (IsBlank(ids.outMux)) {
        return "Please enter the Output Mux ID for the destination service";
    }
    if (IsBlank(ids.outProgram)) {
        return "Please enter the Output Program ID for the destination service";
    }
    return ControlCharacterMessage(ids);
}

std::string BuildGroomRequest(const GroomIds& ids, bool allOut, std::int16_t firmwareIndex,
                              const SessionValues& session, const LocalTime& now) {
    const std::string sid = EscapeXmlAttribute(session.sessionId);
    const std::string manager = EscapeXmlAttribute(session.managerId);
    const std::string farmer = EscapeXmlAttribute(session.farmerId);
    const Firmware& firmware = FirmwareAt(firmwareIndex);

    std::string out =
        BuildRequestHead(allOut ? "G1003" : "G1002", "add", "groom", firmware.protocolVersion, now);
    out.reserve(out.size() + 2048);
    out += " sid=\"";
    out += sid;
    out += "\">\r\n";
    out += "  <path>\r\n";
    AppendIdLine(out, "    ", "manager", manager);
    AppendIdLine(out, "    ", "farmer", farmer);
    AppendIdLine(out, "    ", "gige-output-line", TrimmedEscaped(ids.outLine));
    AppendIdLine(out, "    ", "gige-output-mux", TrimmedEscaped(ids.outMux));
    AppendIdLine(out, "    ", "output-program", TrimmedEscaped(ids.outProgram));
    out += "  </path>\r\n";
    out += firmware.actionDefsLine;
    out += "\r\n";
    out += firmware.progGroomLine;
    out += "\r\n";
    out += "      <primary>\r\n";
    AppendInput(out, manager, farmer, ids.inLine, ids.inMux, ids.inProgram);
    out += "      </primary>\r\n";
    if (ids.mirrorEnabled) {
        out +=
            "      <redundancy type=\"program\" switch-immediate=\"true\""
            " back-to-primary=\"false\" underflow-alarm-switch=\"all-video-audio\""
            " underflow-interval=\"2\" no-alarm-period=\"12\">\r\n";
        AppendInput(out, manager, farmer, ids.mirrorLine, ids.mirrorMux, ids.mirrorProgram);
        out += "      </redundancy>\r\n";
    }
    out += "    </prog-groom>\r\n";
    out += "  </action-defs>\r\n";
    out += "</request>\r\n\r\n";
    return out;
}

}  // namespace kyr
