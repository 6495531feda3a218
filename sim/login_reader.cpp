#include "sim/login_reader.h"

#include "sim/groom_dialect.h"

namespace kyr::sim {
namespace {

// A login or logout may carry the version of any firmware dialect.
std::optional<QString> versionProblem(const XmlElement& request) {
    if (!isKnownProtocolVersion(request.attributeOr(QStringLiteral("protocol-version")))) {
        return QStringLiteral("unsupported protocol-version");
    }
    return std::nullopt;
}

}  // namespace

AnswerXml answerLogin(const XmlElement& request, DeviceState& state, const Credentials& accepted) {
    const auto id = request.attributeOr(QStringLiteral("id"));
    if (const auto problem = versionProblem(request)) {
        return errorAnswer(id, *problem);
    }
    const auto* user = request.child(QStringLiteral("user"));
    if (user == nullptr) {
        return errorAnswer(id, QStringLiteral("no user element"));
    }
    const auto name = user->attributeOr(QStringLiteral("name"));
    if (name != accepted.user ||
        user->attributeOr(QStringLiteral("password")) != accepted.password) {
        state.note(QStringLiteral("login refused for user %1").arg(name));
        AnswerXml refused = errorAnswer(id, QStringLiteral("wrong user name or password"));
        refused.refusal.clear();  // its line is the one above
        return refused;
    }
    const auto session = state.openSession(name);
    return loginAnswer(id, session.sid, session.managerId);
}

AnswerXml answerLogout(const XmlElement& request, DeviceState& state) {
    const auto id = request.attributeOr(QStringLiteral("id"));
    if (const auto problem = versionProblem(request)) {
        return errorAnswer(id, *problem);
    }
    if (!state.closeSession(request.attributeOr(QStringLiteral("sid")))) {
        return errorAnswer(id, QStringLiteral("unknown session"));
    }
    return okAnswer(id);
}

}  // namespace kyr::sim
