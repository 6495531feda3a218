#include "e2e/stamping_peer.h"

#include <QDeadlineTimer>
#include <QFile>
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

bool IsClosedLine(const QByteArray& line) {
    return line.startsWith("closed ") || line.endsWith(" closed");
}

}  // namespace

bool StampingPeer::Start(Kind kind, const std::filesystem::path& answersDir) {
    // "listening PORT" from the Python answerer, "kyr-sim listening on
    // 127.0.0.1:PORT" from the stamped simulator.
    static const QRegularExpression listening(QStringLiteral("listening.*[ :](\\d+)$"));
    if (kind == Kind::kPythonAnswerer) {
        return m_peer.Start(
            PythonProgram(),
            {PeerScript("keepalive_answerer.py"), QString::fromStdString(answersDir.string())},
            listening);
    }
    return m_peer.Start(QString::fromUtf8(kStampedSimPath),
                        {QStringLiteral("--port"), QStringLiteral("0")}, listening);
}

std::vector<std::int64_t> StampingPeer::Arrivals(int connections, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        const QList<QByteArray> lines = OutputLines(m_peer.OutputPath());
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
