#include "sim/device_state.h"

#include <QRandomGenerator>

namespace kyr::sim {
namespace {

QString muxKey(const QString& line, const QString& mux) {
    return line + u'\n' + mux;
}

QString spliceLine(const ProgramRef& output, const Splice& splice) {
    QString line = QStringLiteral("splice %1 -> %2").arg(splice.input.text(), output.text());
    if (splice.redundant) {
        line += QStringLiteral(" (redundant %1)").arg(splice.redundant->text());
    }
    return line;
}

}  // namespace

DeviceState::DeviceState(Report report) : m_report(std::move(report)) {}

// The counter makes every sid distinct; the random part keeps a sid from one
// run of the simulator from being taken for one of the next.
Session DeviceState::openSession(const QString& user) {
    ++m_logins;
    const auto random = QRandomGenerator::global()->generate();
    Session opened{QStringLiteral("%1-%2").arg(m_logins).arg(random, 8, 16, QLatin1Char('0')),
                   QStringLiteral("M-%1").arg(m_logins)};
    m_managerBySid.insert(opened.sid, opened.managerId);
    m_report(
        QStringLiteral("login %1: session %2, manager %3").arg(user, opened.sid, opened.managerId));
    return opened;
}

bool DeviceState::closeSession(const QString& sid) {
    if (m_managerBySid.remove(sid) == 0) {
        return false;
    }
    m_report(QStringLiteral("logout: session %1 ended").arg(sid));
    return true;
}

std::optional<Session> DeviceState::session(const QString& sid) const {
    const auto found = m_managerBySid.constFind(sid);
    if (found == m_managerBySid.constEnd()) {
        return std::nullopt;
    }
    return Session{sid, found.value()};
}

void DeviceState::splice(const ProgramRef& output, const Splice& splice) {
    const auto before = spliceOn(output);
    m_splices.insert_or_assign(output, splice);
    const bool same = before && *before == splice;
    m_report(spliceLine(output, splice) + (same ? QStringLiteral(" (unchanged)") : QString()));
}

std::optional<Splice> DeviceState::spliceOn(const ProgramRef& output) const {
    const auto found = m_splices.find(output);
    if (found == m_splices.end()) {
        return std::nullopt;
    }
    return found->second;
}

void DeviceState::setMuxOutput(const QString& line, const QString& mux, const QString& state) {
    const bool same = muxOutput(line, mux) == state;
    m_muxOutputs.insert(muxKey(line, mux), state);
    m_report(QStringLiteral("mux %1 on %2: %3").arg(mux, line, state) +
             (same ? QStringLiteral(" (unchanged)") : QString()));
}

QString DeviceState::muxOutput(const QString& line, const QString& mux) const {
    return m_muxOutputs.value(muxKey(line, mux));
}

}  // namespace kyr::sim
