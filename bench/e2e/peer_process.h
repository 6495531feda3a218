#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdint>

namespace kyr::bench {

// A device stand-in (kyr-sim, a Python peer) as a child process on a port of
// the system's choosing. It is stopped (and waited for) when this object goes.
class PeerProcess {
  public:
    // Starts program with arguments and an empty KYR_PASSWORD; false when the
    // first line of its output did not match listeningLine, whose first
    // capture is the port, within a few seconds.
    bool Start(const QString& program, const QStringList& arguments,
               const QRegularExpression& listeningLine);
    ~PeerProcess();

    std::uint16_t Port() const { return m_port; }
    qint64 Pid() const { return m_process.processId(); }
    // Everything it printed so far.
    QString OutputPath() const { return m_output.fileName(); }

  private:
    // Its output goes to a file: a peer prints a line per request, and a pipe
    // nobody reads while a measurement blocks would stall it.
    QTemporaryFile m_output;
    QProcess m_process;
    std::uint16_t m_port = 0;
};

}  // namespace kyr::bench
