#include "kyr_process.h"

#include <sys/resource.h>
#include <QDeadlineTimer>
#include <QRegularExpression>

namespace kyr::cli::test {

KyrProcess::~KyrProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kKyrPatience);
    }
}

bool KyrProcess::start(const QStringList& arguments) {
    m_process.setProgram(QStringLiteral(KYR_EXE));
    m_process.setArguments(arguments);
    if (m_descriptorLimit > 0) {
        const auto limit = static_cast<rlim_t>(m_descriptorLimit);
        m_process.setChildProcessModifier([limit] {
            const rlimit both{limit, limit};
            setrlimit(RLIMIT_NOFILE, &both);
        });
    }
    m_process.start();
    if (!m_process.waitForStarted(kKyrPatience)) {
        return false;
    }
    const QDeadlineTimer deadline(kKyrPatience);
    while (!out().contains(QLatin1Char('\n')) && !deadline.hasExpired() &&
           m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
    }
    static const QRegularExpression listening(
        QStringLiteral(R"(^kyr \w+ listening on 127\.0\.0\.1:(\d+))"));
    const auto match = listening.match(m_out);
    m_port = match.hasMatch() ? match.captured(1).toUShort() : 0;
    return m_port != 0;
}

int KyrProcess::terminate() {
    m_process.terminate();
    if (!m_process.waitForFinished(kKyrPatience) ||
        m_process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    out();
    err();
    return m_process.exitCode();
}

QString KyrProcess::out() {
    m_out += QString::fromUtf8(m_process.readAllStandardOutput());
    return m_out;
}

QString KyrProcess::err() {
    m_err += QString::fromUtf8(m_process.readAllStandardError());
    return m_err;
}

KyrRun runKyr(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KYR_EXE), arguments);
    KyrRun run;
    if (process.waitForFinished(kKyrPatience * 2) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace kyr::cli::test
