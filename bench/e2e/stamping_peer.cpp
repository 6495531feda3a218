#include "e2e/stamping_peer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

#include "e2e/script_baselines.h"
#include "e2e/tool_paths.h"

namespace kyr::bench {
namespace {

QList<QByteArray> OutputLines(const QString& path) {
    QFile output(path);
    if (!output.open(QIODevice::ReadOnly)) {
        return {};
    }
    QList<QByteArray> lines = output.readAll().split('\n');
    lines.removeLast();  // what follows the last line end: empty, or a line still being written
    return lines;
}

// The port at the end of the first line ("listening PORT", "kyr-sim listening
// on 127.0.0.1:PORT"); 0 until it is there.
std::uint16_t ListeningPort(const QString& path) {
    const QList<QByteArray> lines = OutputLines(path);
    if (lines.isEmpty()) {
        return 0;
    }
    static const QRegularExpression pattern(QStringLiteral("listening.*[ :](\\d+)$"));
    const auto match = pattern.match(QString::fromUtf8(lines.first()).trimmed());
    return match.hasMatch() ? static_cast<std::uint16_t>(match.captured(1).toUInt()) : 0;
}

bool IsClosedLine(const QByteArray& line) {
    return line.startsWith("closed ") || line.endsWith(" closed");
}

}  // namespace

bool StampingPeer::Start(Kind kind, const std::filesystem::path& answersDir) {
    if (!m_output.open()) {
        return false;
    }
    m_process.setStandardOutputFile(m_output.fileName());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The console logs in without a password: one exported in the shell that
    // runs the benchmarks must not become the simulator's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KYR_PASSWORD"), QString());
    m_process.setProcessEnvironment(environment);
    if (kind == Kind::kPythonAnswerer) {
        m_process.start(PythonProgram(), {PeerScript("keepalive_answerer.py"),
                                          QString::fromStdString(answersDir.string())});
    } else {
        m_process.start(QString::fromUtf8(kStampedSimPath),
                        {QStringLiteral("--port"), QStringLiteral("0")});
    }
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

StampingPeer::~StampingPeer() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

std::vector<std::int64_t> StampingPeer::Arrivals(int connections, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        const QList<QByteArray> lines = OutputLines(m_output.fileName());
        if (std::count_if(lines.begin(), lines.end(), IsClosedLine) >= connections) {
            std::vector<std::int64_t> arrivals;
            for (const QByteArray& line : lines) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() >= 3 && fields[0] == "stamp") {
                    arrivals.push_back(fields[2].toLongLong());
                }
            }
            std::sort(arrivals.begin(), arrivals.end());
            return arrivals;
        }
        if (deadline.hasExpired()) {
            return {};
        }
        QThread::msleep(5);
    }
}

}  // namespace kyr::bench
