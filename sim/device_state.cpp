#include "sim/device_state.h"

#include <QRandomGenerator>
#include <algorithm>

#include "text/visible_bytes.h"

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

void DeviceState::note(const QString& line) const {
    const QByteArray bytes = line.toUtf8();
    const std::string shown = kyr::VisibleBytes(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    m_report(QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));
}

DeviceState::DeviceState(Report report, std::size_t sessionLimit)
    : m_report(std::move(report)), m_sessionLimit(std::max<std::size_t>(sessionLimit, 1)) {}

// The counter makes every sid distinct; the random part keeps a sid from one
// run of the simulator from being taken for one of the next.
Session DeviceState::openSession(const QString& user) {
    ++m_logins;
    const auto random = QRandomGenerator::global()->generate();
    Session opened{QStringLiteral("%1-%2").arg(m_logins).arg(random, 8, 16, QLatin1Char('0')),
                   QStringLiteral("M-%1").arg(m_logins)};
    if (m_sessions.size() >= static_cast<qsizetype>(m_sessionLimit)) {
        endOldestSession();
    }
    m_sessions.insert(opened.sid, {opened.managerId, m_logins});
    m_byLogin.emplace(m_logins, opened.sid);
    note(
        QStringLiteral("login %1: session %2, manager %3").arg(user, opened.sid, opened.managerId));
    return opened;
}

void DeviceState::endOldestSession() {
    const auto oldest = m_byLogin.begin();
    note(QStringLiteral("session %1 ended: %2 sessions open, the oldest goes")
             .arg(oldest->second)
             .arg(m_sessionLimit));
    m_sessions.remove(oldest->second);
    m_lastOutputs.remove(oldest->second);
    m_byLogin.erase(oldest);
}

bool DeviceState::closeSession(const QString& sid) {
    const auto found = m_sessions.constFind(sid);
    if (found == m_sessions.constEnd()) {
        return false;
    }
    m_byLogin.erase(found->login);
    m_sessions.erase(found);
    m_lastOutputs.remove(sid);
    note(QStringLiteral("logout: session %1 ended").arg(sid));
    return true;
}

std::optional<Session> DeviceState::session(const QString& sid) const {
    const auto found = m_sessions.constFind(sid);
    if (found == m_sessions.constEnd()) {
        return std::nullopt;
    }
    return Session{sid, found->managerId};
}

void DeviceState::splice(const ProgramRef& output, const Splice& asked, const QString& sid,
                         bool redundancyOnWrongOutput) {
    Splice splice = asked;
    const auto last = m_lastOutputs.constFind(sid);
    const auto wrongOutput =
        last == m_lastOutputs.constEnd() ? std::nullopt : std::optional<ProgramRef>(*last);
    m_lastOutputs.insert(sid, output);
    if (redundancyOnWrongOutput && asked.redundant && wrongOutput && !(*wrongOutput == output)) {
        splice.redundant.reset();
        Splice misplaced = spliceOn(*wrongOutput).value_or(Splice{*asked.redundant, {}});
        misplaced.redundant = asked.redundant;
        m_splices.insert_or_assign(*wrongOutput, misplaced);
        note(spliceLine(*wrongOutput, misplaced) + QStringLiteral(" (--redundancy-wrong-output)"));
    }
    const auto before = spliceOn(output);
    m_splices.insert_or_assign(output, splice);
    const bool same = before && *before == splice;
    note(spliceLine(output, splice) + (same ? QStringLiteral(" (unchanged)") : QString()));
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
    note(QStringLiteral("mux %1 on %2: %3").arg(mux, line, state) +
         (same ? QStringLiteral(" (unchanged)") : QString()));
}

QString DeviceState::muxOutput(const QString& line, const QString& mux) const {
    return m_muxOutputs.value(muxKey(line, mux));
}

}  // namespace kyr::sim
