#include "e2e/peer_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

namespace kyr::bench {
namespace {

// The port that the first whole line of the output names; 0 until then.
std::uint16_t ListeningPort(const QString& outputPath, const QRegularExpression& listeningLine) {
    QFile output(outputPath);
    if (!output.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray first = output.readLine();
    if (!first.endsWith('\n')) {
        return 0;
    }
    const auto match = listeningLine.match(QString::fromUtf8(first).trimmed());
    return match.hasMatch() ? static_cast<std::uint16_t>(match.captured(1).toUInt()) : 0;
}

}  // namespace

bool PeerProcess::Start(const QString& program, const QStringList& arguments,
                        const QRegularExpression& listeningLine) {
    if (!m_output.open()) {
        return false;
    }
    m_process.setStandardOutputFile(m_output.fileName());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The console logs in without a password: one exported in the shell that
    // runs the benchmarks must not become the peer's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KYR_PASSWORD"), QString());
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000)) {
        return false;
    }
    const QDeadlineTimer deadline(5000);
    while (m_port == 0 && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QThread::msleep(5);
        m_port = ListeningPort(m_output.fileName(), listeningLine);
    }
    return m_port != 0;
}

PeerProcess::~PeerProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

}  // namespace kyr::bench
