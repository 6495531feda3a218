#include "sim/update_reader.h"

#include "sim/request_checks.h"

namespace kyr::sim {
namespace {

const QString kUpdateVersion = QStringLiteral("5.0");

// The mux named in the path must be the one whose settings follow it.
std::optional<QString> targetProblem(const XmlElement* target, const QString& pathMux) {
    if (target == nullptr) {
        return QStringLiteral("no gige-output-mux element to update");
    }
    if (target->attributeOr(QStringLiteral("id")) != pathMux) {
        return QStringLiteral("the updated gige-output-mux is not the one in the path");
    }
    const auto state = target->attributeOr(QStringLiteral("mpeg-output"));
    if (state != QLatin1String("active") && state != QLatin1String("standby")) {
        return QStringLiteral("mpeg-output must be active or standby");
    }
    return std::nullopt;
}

}  // namespace

AnswerXml answerUpdate(const XmlElement& request, DeviceState& state) {
    const auto id = request.attributeOr(QStringLiteral("id"));
    const auto* path = request.child(QStringLiteral("path"));
    if (path == nullptr) {
        return errorAnswer(id, QStringLiteral("an update needs a path"));
    }
    if (const auto problem = sessionProblem(state, request.attributeOr(QStringLiteral("sid")),
                                            idAt(*path, {QStringLiteral("manager")}))) {
        return errorAnswer(id, *problem);
    }
    if (request.attributeOr(QStringLiteral("protocol-version")) != kUpdateVersion) {
        return errorAnswer(
            id, QStringLiteral("protocol-version must be %1 for an update").arg(kUpdateVersion));
    }
    const auto line = idAt(*path, {QStringLiteral("gige-output-line")});
    const auto mux = idAt(*path, {QStringLiteral("gige-output-mux")});
    if (const auto problem = firstEmptyId({{QStringLiteral("gige-output-line"), line},
                                           {QStringLiteral("gige-output-mux"), mux}})) {
        return errorAnswer(id, *problem);
    }
    const auto* target = request.child(QStringLiteral("gige-output-mux"));
    if (const auto problem = targetProblem(target, mux)) {
        return errorAnswer(id, *problem);
    }
    state.setMuxOutput(line, mux, target->attributeOr(QStringLiteral("mpeg-output")));
    return okAnswer(id);
}

}  // namespace kyr::sim
