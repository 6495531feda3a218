#include "link/intake_rules.h"

namespace kyr {

namespace {

constexpr std::string_view kResponseIdKey = "response id=";
constexpr std::string_view kSessionKey = "session sid=";
constexpr std::string_view kManagerKey = "manager-id=";

}  // namespace

std::string ExtractQuotedValue(std::string_view text) {
    const auto open = text.find('"');
    if (open == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = text.substr(open + 1);
    const auto close = rest.find('"');
    if (close == std::string_view::npos) {
        return std::string(rest);
    }
    return std::string(rest.substr(0, close));
}

std::string ResponseIdOf(std::string_view received) {
    const auto at = received.find(kResponseIdKey);
    if (at == std::string_view::npos) {
        return {};
    }
    return ExtractQuotedValue(received.substr(at));
}

AnswerKind ClassifyResponseId(std::string_view responseId) {
    if (responseId == "G1000") {
        return AnswerKind::Login;
    }
    if (responseId == "G1002") {
        return AnswerKind::GroomAllIn;
    }
    if (responseId == "G1003") {
        return AnswerKind::GroomAllOut;
    }
    return AnswerKind::Other;
}

void ApplyLoginAnswer(std::string_view received, SessionValues& session) {
    session.sessionId.clear();
    if (const auto at = received.find(kSessionKey); at != std::string_view::npos) {
        session.sessionId = ExtractQuotedValue(received.substr(at));
    }
    session.managerId.clear();
    if (const auto at = received.find(kManagerKey); at != std::string_view::npos) {
        session.managerId = ExtractQuotedValue(received.substr(at));
        session.farmerId = session.managerId;
    }
}

}  // namespace kyr
