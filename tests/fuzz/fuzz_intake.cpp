// Received text: what the intake reads out of any bytes the device (or anybody
// on the port) sends, and what the RX pane shows for them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "link/intake_rules.h"
#include "link/rx_text.h"
#include "link/session_values.h"
#include "text/text_encoding.h"

namespace {

using kyr::fuzz::DecodeUtf8;

// The quoted value after the first occurrence of key, by the rule the intake
// follows, found here with a plain scan: empty without the key or without a
// quote after it; to the end of the text without a closing quote.
std::string ValueAfterKey(std::string_view text, std::string_view key, bool& keyFound) {
    keyFound = false;
    std::size_t at = 0;
    for (; at + key.size() <= text.size(); ++at) {
        if (text.compare(at, key.size(), key) == 0) {
            keyFound = true;
            break;
        }
    }
    if (!keyFound) {
        return {};
    }
    std::size_t open = at;
    while (open < text.size() && text[open] != '"') {
        ++open;
    }
    if (open == text.size()) {
        return {};
    }
    std::string value;
    for (std::size_t i = open + 1; i < text.size() && text[i] != '"'; ++i) {
        value += text[i];
    }
    return value;
}

void CheckQuotedValue(std::string_view text) {
    const std::string value = kyr::ExtractQuotedValue(text);
    FUZZ_CHECK(value.find('"') == std::string::npos);
    const auto open = text.find('"');
    if (open == std::string_view::npos) {
        FUZZ_CHECK(value.empty());
        return;
    }
    // The value stands right after the first quote and ends at a quote or at the end.
    FUZZ_CHECK(text.substr(open + 1, value.size()) == value);
    const std::size_t after = open + 1 + value.size();
    FUZZ_CHECK(after == text.size() || text[after] == '"');
}

void CheckResponseId(std::string_view text) {
    const std::string id = kyr::ResponseIdOf(text);
    bool keyFound = false;
    FUZZ_CHECK(id == ValueAfterKey(text, "response id=", keyFound));
    if (!keyFound) {
        FUZZ_CHECK(id.empty());
    } else {
        FUZZ_CHECK(text.find(id) != std::string_view::npos);
    }

    const kyr::AnswerKind kind = kyr::ClassifyResponseId(id);
    FUZZ_CHECK((kind == kyr::AnswerKind::Login) == (id == "G1000"));
    FUZZ_CHECK((kind == kyr::AnswerKind::GroomAllIn) == (id == "G1002"));
    FUZZ_CHECK((kind == kyr::AnswerKind::GroomAllOut) == (id == "G1003"));
    // Any text at all classifies, exactly on the three ids (case and length matter).
    const kyr::AnswerKind raw = kyr::ClassifyResponseId(text);
    FUZZ_CHECK((raw == kyr::AnswerKind::Other) ==
               (text != "G1000" && text != "G1002" && text != "G1003"));
}

void CheckLoginAnswer(std::string_view text, const kyr::SessionValues& before) {
    kyr::SessionValues session = before;
    kyr::ApplyLoginAnswer(text, session);

    bool sidFound = false;
    bool managerFound = false;
    const std::string sid = ValueAfterKey(text, "session sid=", sidFound);
    const std::string manager = ValueAfterKey(text, "manager-id=", managerFound);
    FUZZ_CHECK(session.sessionId == sid);
    FUZZ_CHECK(session.managerId == manager);
    if (managerFound) {
        FUZZ_CHECK(session.farmerId == session.managerId);
    } else {
        FUZZ_CHECK(session.farmerId == before.farmerId);
    }
}

bool IsPicturedControl(char32_t cp) {
    return (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0x7F;
}

char32_t ShownAs(char32_t cp) {
    if (!IsPicturedControl(cp)) {
        return cp;
    }
    return cp == 0x7F ? char32_t{0x2421} : 0x2400 + cp;
}

void CheckDisplayText(std::string_view bytes) {
    const std::string shown = kyr::DisplayTextForBytes(bytes);

    // Always well-formed UTF-8 without a control that the pane would not show.
    std::vector<char32_t> shownPoints;
    FUZZ_CHECK(DecodeUtf8(shown, shownPoints));
    for (const char32_t cp : shownPoints) {
        FUZZ_CHECK(!IsPicturedControl(cp));
    }

    // Character for character: the text's own characters when it is UTF-8,
    // else one per byte; controls as their pictures.
    std::vector<char32_t> inputPoints;
    if (!DecodeUtf8(bytes, inputPoints)) {
        inputPoints.clear();
        for (const char c : bytes) {
            inputPoints.push_back(static_cast<unsigned char>(c));
        }
    }
    FUZZ_CHECK(shownPoints.size() == inputPoints.size());
    std::string expected;
    for (const char32_t cp : inputPoints) {
        kyr::fuzz::AppendUtf8(expected, ShownAs(cp));
    }
    FUZZ_CHECK(shown == expected);
}

// The settings file's reader takes the same decision on the same bytes.
void CheckTextEncoding(std::string_view bytes) {
    const bool valid = kyr::fuzz::IsUtf8(bytes);
    FUZZ_CHECK(kyr::IsValidUtf8(bytes) == valid);
    const std::string latin1 = kyr::Latin1ToUtf8(bytes);
    FUZZ_CHECK(latin1 == kyr::fuzz::Latin1AsUtf8(bytes));
    FUZZ_CHECK(kyr::IsValidUtf8(latin1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckQuotedValue(text);
    CheckResponseId(text);
    CheckLoginAnswer(text, kyr::SessionValues{});
    CheckLoginAnswer(text, kyr::SessionValues{"S-earlier", "M-earlier", "F-earlier"});
    CheckDisplayText(text);
    CheckTextEncoding(text);
    return 0;
}
