#include "sim_process.h"

#include <sys/resource.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "proc_status.h"

namespace kyr::sim::test {

SimProcess::~SimProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kPatience);
    }
}

bool SimProcess::start(const QStringList& flags, const QString& password) {
    // Set even when empty, so that one in the test's own environment cannot leak in.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KYR_PASSWORD"), password);
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(QStringLiteral(KYR_SIM_EXE));
    m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + flags);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    if (m_descriptorLimit > 0) {
        const auto limit = static_cast<rlim_t>(m_descriptorLimit);
        m_process.setChildProcessModifier([limit] {
            const rlimit both{limit, limit};
            setrlimit(RLIMIT_NOFILE, &both);
        });
    }
    m_process.start();
    if (!m_process.waitForStarted(kPatience)) {
        return false;
    }
    const QDeadlineTimer deadline(kPatience);
    while (m_lines.isEmpty() && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        takeOutput();
    }
    static const QRegularExpression listening(
        QStringLiteral(R"(^kyr-sim listening on 127\.0\.0\.1:(\d+)$)"));
    const auto match = listening.match(firstLine());
    m_port = match.hasMatch() ? match.captured(1).toUShort() : 0;
    return m_port != 0;
}

bool SimProcess::isHealthy() {
    m_errors += m_process.readAllStandardError();
    if (!m_errors.isEmpty()) {
        qWarning("kyr-sim wrote to its error output: %s", m_errors.constData());
    }
    return isRunning() && m_errors.isEmpty();
}

QString SimProcess::waitForLine(const QString& text, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        takeOutput();
        for (qsizetype index = m_nextLine; index < m_lines.size(); ++index) {
            if (m_lines.at(index).contains(text)) {
                m_nextLine = index + 1;
                return m_lines.at(index);
            }
        }
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            return {};
        }
        m_process.waitForReadyRead(100);
    }
}

qint64 SimProcess::memoryKiB(const char* key) const {
    return kyr::test::ProcessStatusKiB(m_process.processId(), key);
}

qint64 SimProcess::cpuTicks() const {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // The fields after the command's closing bracket; utime and stime are the 12th and 13th.
    const QByteArray text = stat.readAll();
    const auto fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

void SimProcess::takeOutput() {
    m_partial += m_process.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(end)));
        m_partial.remove(0, end + 1);
    }
}

FinishedRun runSimToEnd(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(KYR_SIM_EXE), arguments);
    FinishedRun run;
    if (process.waitForFinished(kPatience) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace kyr::sim::test
