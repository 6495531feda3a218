#include "e2e/sim_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include "e2e/tool_paths.h"

namespace kyr::bench {
namespace {

// The port from "kyr-sim listening on 127.0.0.1:PORT", the first line; 0 until then.
std::uint16_t ListeningPort(const QString& outputPath) {
    QFile output(outputPath);
    if (!output.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray first = output.readLine();
    if (!first.endsWith('\n')) {
        return 0;
    }
    static const QRegularExpression pattern(
        QStringLiteral("^kyr-sim listening on 127\\.0\\.0\\.1:(\\d+)$"));
    const auto match = pattern.match(QString::fromUtf8(first).trimmed());
    return match.hasMatch() ? static_cast<std::uint16_t>(match.captured(1).toUInt()) : 0;
}

}  // namespace

bool SimProcess::Start(const QStringList& extraFlags) {
    if (!m_output.open()) {
        return false;
    }
    m_process.setStandardOutputFile(m_output.fileName());
    // The stages log in without a password: one exported in the shell that
    // runs the benchmarks must not become the simulator's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KYR_PASSWORD"), QString());
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QString::fromUtf8(kSimPath),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraFlags);
    if (!m_process.waitForStarted(5000)) {
        return false;
    }
    const QDeadlineTimer deadline(5000);
    while (m_port == 0 && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QThread::msleep(5);
        m_port = ListeningPort(m_output.fileName());
    }
    return m_port != 0;
}

SimProcess::~SimProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

}  // namespace kyr::bench
