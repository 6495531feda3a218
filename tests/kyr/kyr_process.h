#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kyr::cli::test {

// Generous: a loaded sanitizer build may be slow, never this slow.
inline constexpr int kKyrPatience = 15000;

// A running kyr subcommand (record, serve) on an ephemeral loopback port,
// ended with the test.
class KyrProcess {
  public:
    KyrProcess() = default;
    KyrProcess(const KyrProcess&) = delete;
    KyrProcess& operator=(const KyrProcess&) = delete;
    ~KyrProcess();

    // Starts `kyr arguments...` and reads the port from its first line
    // ("kyr <command> listening on 127.0.0.1:PORT").
    bool start(const QStringList& arguments);
    // For the next start: at most this many open descriptors (RLIMIT_NOFILE).
    void setDescriptorLimit(int limit) { m_descriptorLimit = limit; }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    // Ends it with SIGTERM as a person would; its exit code, -1 if it crashed or hung.
    int terminate();
    // All its output so far.
    QString out();
    QString err();

  private:
    QProcess m_process;
    QString m_out;
    QString m_err;
    quint16 m_port = 0;
    int m_descriptorLimit = 0;  // none when 0
};

// Runs `kyr arguments...` to its end.
struct KyrRun {
    int exitCode = -1;
    QString out;
    QString err;
};
KyrRun runKyr(const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

}  // namespace kyr::cli::test
