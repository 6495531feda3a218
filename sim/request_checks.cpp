#include "sim/request_checks.h"

namespace kyr::sim {

std::optional<QString> sessionProblem(const DeviceState& state, const QString& sid,
                                      const QString& managerId) {
    const auto session = state.session(sid);
    if (!session) {
        return QStringLiteral("unknown session");
    }
    if (session->managerId != managerId) {
        return QStringLiteral("manager id does not belong to this session");
    }
    return std::nullopt;
}

std::optional<QString> firstEmptyId(const QList<NamedId>& ids) {
    for (const auto& id : ids) {
        if (id.value.isEmpty()) {
            return QStringLiteral("%1 id is empty").arg(id.label);
        }
    }
    return std::nullopt;
}

ProgramRef programAt(const XmlElement& path, const QStringList& lineMuxProgram) {
    return {idAt(path, {lineMuxProgram.value(0)}), idAt(path, {lineMuxProgram.value(1)}),
            idAt(path, {lineMuxProgram.value(2)})};
}

QList<NamedId> namedIds(const ProgramRef& program, const QStringList& lineMuxProgram,
                        const QString& prefix) {
    return {{prefix + lineMuxProgram.value(0), program.line},
            {prefix + lineMuxProgram.value(1), program.mux},
            {prefix + lineMuxProgram.value(2), program.program}};
}

}  // namespace kyr::sim
