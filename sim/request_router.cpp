#include "sim/request_router.h"

#include "sim/groom_reader.h"
#include "sim/update_reader.h"

namespace kyr::sim {
namespace {

bool is(const XmlElement& request, QLatin1String command, QLatin1String category) {
    return request.attributeOr(QStringLiteral("command")) == command &&
           request.attributeOr(QStringLiteral("category")) == category;
}

FirmwareQuirks::Kind kindOf(const XmlElement& root) {
    using Kind = FirmwareQuirks::Kind;
    if (is(root, QLatin1String("add"), QLatin1String("login"))) {
        return Kind::Login;
    }
    if (is(root, QLatin1String("remove"), QLatin1String("login"))) {
        return Kind::Logout;
    }
    if (is(root, QLatin1String("add"), QLatin1String("groom"))) {
        return Kind::Groom;
    }
    if (is(root, QLatin1String("update"), QLatin1String("config"))) {
        return Kind::MuxUpdate;
    }
    return Kind::Other;
}

std::optional<AnswerXml> route(const XmlElement& root, DeviceState& state,
                               const RouterSettings& settings) {
    const auto id = root.attributeOr(QStringLiteral("id"));
    if (root.name != QLatin1String("request")) {
        return errorAnswer(id, QStringLiteral("the root element must be request"));
    }
    if (is(root, QLatin1String("add"), QLatin1String("login"))) {
        return answerLogin(root, state, settings.accepted);
    }
    if (is(root, QLatin1String("remove"), QLatin1String("login"))) {
        return answerLogout(root, state);
    }
    if (is(root, QLatin1String("add"), QLatin1String("groom"))) {
        auto answer = answerGroom(root, state, settings.redundancyOnWrongOutput);
        if (settings.silentGroom) {
            state.note(QStringLiteral("groom %1 left unanswered").arg(id));
            return std::nullopt;
        }
        return answer;
    }
    if (is(root, QLatin1String("update"), QLatin1String("config"))) {
        return answerUpdate(root, state);
    }
    return errorAnswer(id, QStringLiteral("unsupported command and category"));
}

}  // namespace

std::optional<AnswerXml> answerRequest(const XmlElement& root, DeviceState& state,
                                       const RouterSettings& settings) {
    if (settings.quirks == nullptr) {
        return route(root, state, settings);
    }
    return settings.quirks->answer(kindOf(root), root.attributeOr(QStringLiteral("id")),
                                   root.attributeOr(QStringLiteral("sid")), state,
                                   [&] { return route(root, state, settings); });
}

}  // namespace kyr::sim
