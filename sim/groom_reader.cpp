#include "sim/groom_reader.h"

#include "sim/groom_dialect.h"
#include "sim/request_checks.h"
#include "sim/splice_answer.h"

namespace kyr::sim {
namespace {

const QStringList& outputNames() {
    static const QStringList names{QStringLiteral("gige-output-line"),
                                   QStringLiteral("gige-output-mux"),
                                   QStringLiteral("output-program")};
    return names;
}

const QStringList& inputNames() {
    static const QStringList names{QStringLiteral("gige-input-line"),
                                   QStringLiteral("gige-input-mux"),
                                   QStringLiteral("input-program")};
    return names;
}

const QStringList& inputPath() {
    static const QStringList steps{QStringLiteral("input"), QStringLiteral("path")};
    return steps;
}

// The protocol version must be the one of the dialect the body is written in.
std::optional<QString> dialectProblem(const XmlElement& request, const XmlElement& actionDefs,
                                      const XmlElement& progGroom) {
    const auto dialect = groomDialect(actionDefs, progGroom);
    if (!dialect) {
        return QStringLiteral("prog-groom matches no known firmware dialect");
    }
    const auto expected = protocolVersionOfDialect(*dialect);
    if (request.attributeOr(QStringLiteral("protocol-version")) != expected) {
        return QStringLiteral("protocol-version must be %1 for this prog-groom dialect")
            .arg(expected);
    }
    return std::nullopt;
}

// A redundancy block without an input path counts as one with empty ids, so
// the id check refuses it rather than the splice silently losing its mirror.
std::optional<ProgramRef> redundantInput(const XmlElement& progGroom) {
    const auto* redundancy = progGroom.child(QStringLiteral("redundancy"));
    if (redundancy == nullptr) {
        return std::nullopt;
    }
    const auto* path = elementAt(*redundancy, inputPath());
    return path == nullptr ? ProgramRef{} : programAt(*path, inputNames());
}

std::optional<ProgramRef> primaryInput(const XmlElement& progGroom) {
    const auto* primary = progGroom.child(QStringLiteral("primary"));
    const auto* path = primary == nullptr ? nullptr : elementAt(*primary, inputPath());
    return path == nullptr ? std::nullopt : std::optional(programAt(*path, inputNames()));
}

}  // namespace

AnswerXml answerGroom(const XmlElement& request, DeviceState& state, bool redundancyOnWrongOutput) {
    const auto id = request.attributeOr(QStringLiteral("id"));
    const auto* path = request.child(QStringLiteral("path"));
    const auto* actionDefs = request.child(QStringLiteral("action-defs"));
    const auto* progGroom =
        actionDefs == nullptr ? nullptr : actionDefs->child(QStringLiteral("prog-groom"));
    if (path == nullptr || progGroom == nullptr) {
        return errorAnswer(id,
                           QStringLiteral("a groom needs a path and an action-defs/prog-groom"));
    }
    if (const auto problem = sessionProblem(state, request.attributeOr(QStringLiteral("sid")),
                                            idAt(*path, {QStringLiteral("manager")}))) {
        return errorAnswer(id, *problem);
    }
    if (const auto problem = dialectProblem(request, *actionDefs, *progGroom)) {
        return errorAnswer(id, *problem);
    }
    const auto output = programAt(*path, outputNames());
    const auto input = primaryInput(*progGroom);
    if (!input) {
        return errorAnswer(id, QStringLiteral("no primary input path"));
    }
    const auto redundant = redundantInput(*progGroom);
    auto ids = namedIds(output, outputNames()) + namedIds(*input, inputNames());
    if (redundant) {
        ids += namedIds(*redundant, inputNames(), QStringLiteral("redundancy "));
    }
    if (const auto problem = firstEmptyId(ids)) {
        return errorAnswer(id, *problem);
    }
    const auto sid = request.attributeOr(QStringLiteral("sid"));
    state.splice(output, Splice{*input, redundant}, sid, redundancyOnWrongOutput);
    return spliceAnswer(id, output, state.spliceOn(output).value_or(Splice{*input, redundant}));
}

}  // namespace kyr::sim
