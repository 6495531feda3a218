#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "sim/device_state.h"
#include "sim/xml_tree.h"

namespace kyr::sim {

// Why the session a request names cannot be used: its sid is not open, or the
// manager id it carries is not the one handed out with that sid.
std::optional<QString> sessionProblem(const DeviceState& state, const QString& sid,
                                      const QString& managerId);

struct NamedId {
    QString label;
    QString value;
};

// "<label> id is empty" for the first id without a value.
std::optional<QString> firstEmptyId(const QList<NamedId>& ids);

// The three ids of a program below `path`, read from the child elements named
// by `lineMuxProgram`.
ProgramRef programAt(const XmlElement& path, const QStringList& lineMuxProgram);

// The ids of a program, labelled by element name and by `prefix`.
QList<NamedId> namedIds(const ProgramRef& program, const QStringList& lineMuxProgram,
                        const QString& prefix = {});

}  // namespace kyr::sim
