#pragma once

#include <QHash>
#include <QString>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

namespace kyr::sim {

// Sessions open at once; a login beyond it ends the oldest session. A
// session costs a few hundred bytes, and a console that never logs out still
// gets this many logins before its first session goes.
inline constexpr std::size_t kSessionLimit = 4096;

// One program on a line and mux, as the requests name it by three ids.
struct ProgramRef {
    QString line;
    QString mux;
    QString program;

    QString text() const { return line + u'/' + mux + u'/' + program; }
    friend bool operator<(const ProgramRef& a, const ProgramRef& b) {
        return std::tie(a.line, a.mux, a.program) < std::tie(b.line, b.mux, b.program);
    }
    friend bool operator==(const ProgramRef& a, const ProgramRef& b) {
        return std::tie(a.line, a.mux, a.program) == std::tie(b.line, b.mux, b.program);
    }
};

struct Splice {
    ProgramRef input;
    std::optional<ProgramRef> redundant;  // the mirror input, when the splice has one

    friend bool operator==(const Splice& a, const Splice& b) {
        return a.input == b.input && a.redundant == b.redundant;
    }
};

struct Session {
    QString sid;
    QString managerId;
};

// What the simulated device holds: open sessions, which input program feeds
// which output, and the output state of muxes. It is shared by all
// connections, as on the real device, and tells every change as one line.
class DeviceState {
  public:
    using Report = std::function<void(const QString& line)>;

    explicit DeviceState(Report report, std::size_t sessionLimit = kSessionLimit);

    Session openSession(const QString& user);
    bool closeSession(const QString& sid);
    std::optional<Session> session(const QString& sid) const;

    // A splice asked for in session `sid`. `redundancyOnWrongOutput` (a
    // fault): the redundant input goes onto the output that session spliced
    // before, the primary alone onto this one.
    void splice(const ProgramRef& output, const Splice& splice, const QString& sid,
                bool redundancyOnWrongOutput = false);
    std::optional<Splice> spliceOn(const ProgramRef& output) const;

    void setMuxOutput(const QString& line, const QString& mux, const QString& state);
    QString muxOutput(const QString& line, const QString& mux) const;

    // A line for the operator that changes nothing. Every line is shown by
    // the one rule for bytes (kyr::VisibleBytes): a client's text in it, a
    // user name with a line feed say, cannot make a line of its own.
    void note(const QString& line) const;

  private:
    struct OpenSession {
        QString managerId;
        quint64 login = 0;  // its number in m_byLogin
    };

    void endOldestSession();

    Report m_report;
    std::size_t m_sessionLimit;
    quint64 m_logins = 0;
    QHash<QString, OpenSession> m_sessions;    // by sid
    std::map<quint64, QString> m_byLogin;      // the sids, oldest first
    std::map<ProgramRef, Splice> m_splices;    // by output program
    QHash<QString, ProgramRef> m_lastOutputs;  // the output each session spliced last
    QHash<QString, QString> m_muxOutputs;      // by line and mux
};

}  // namespace kyr::sim
