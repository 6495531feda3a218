#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kyr::sim::test {

// Generous: a loaded sanitizer build on CI may be slow, never this slow.
inline constexpr int kPatience = 15000;

// A real kyr-sim, started on an ephemeral loopback port and ended with the test.
class SimProcess {
  public:
    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess();

    // Starts it with `--port 0` and the given flags, and the password a login
    // must carry in KYR_PASSWORD; reads the port off the first line.
    bool start(const QStringList& flags = {}, const QString& password = {});
    // For the next start: at most this many open descriptors.
    void setDescriptorLimit(int limit) { m_descriptorLimit = limit; }

    qint64 processId() const { return m_process.processId(); }
    // A "Vm..." figure of /proc/PID/status in KiB (VmHWM: the peak resident
    // memory so far), or -1.
    qint64 memoryKiB(const char* key) const;
    // User and system CPU time used so far, in clock ticks.
    qint64 cpuTicks() const;

    quint16 port() const { return m_port; }
    QString firstLine() const { return m_lines.value(0); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // Still running and nothing on its error output: a sanitizer report would be there.
    bool isHealthy();

    // The next line of output, after the last one waited for, that contains
    // `text`; empty when none comes in time.
    QString waitForLine(const QString& text, int timeoutMs = kPatience);

  private:
    void takeOutput();

    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
    QByteArray m_errors;
    qsizetype m_nextLine = 1;
    quint16 m_port = 0;
    int m_descriptorLimit = 0;  // none when 0
};

// Runs kyr-sim with `arguments` to its end; its exit code and output.
struct FinishedRun {
    int exitCode = -1;
    QString out;
    QString err;
};
FinishedRun runSimToEnd(const QStringList& arguments);

}  // namespace kyr::sim::test
