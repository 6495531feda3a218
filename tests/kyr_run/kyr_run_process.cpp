#include "kyr_run_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "sim_process.h"

namespace kyr::test {

namespace {

bool IsHeading(const QString& line, bool first) {
    static const QRegularExpression plan(
        QStringLiteral(": \\d+ steps? on \\d+ devices?, settings "));
    return (first && plan.match(line).hasMatch()) ||
           line.startsWith(QStringLiteral("transcript of "));
}

}  // namespace

QStringList KyrRun::lines() const {
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(heading().size());
}

QStringList KyrRun::heading() const {
    const QStringList all = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList lines;
    for (qsizetype i = 0; i < all.size() && IsHeading(all[i], i == 0); ++i) {
        lines << all[i];
    }
    return lines;
}

QString KyrProgram() {
    return QStringLiteral(KYR_EXE);
}

namespace {

KyrRun RunToEnd(const QString& program, const QStringList& arguments, const QString* password) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KYR_PASSWORD"));
    if (password) {
        env.insert(QStringLiteral("KYR_PASSWORD"), *password);
    }
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    KyrRun run;
    QDeadlineTimer deadline(2 * sim::test::kPatience);
    process.waitForStarted(sim::test::kPatience);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace

KyrRun RunKyr(const QStringList& arguments, const QString* password) {
    return RunToEnd(KyrProgram(), arguments, password);
}

KyrRun RunKyrWithFileLimit(int kib, const QStringList& arguments) {
    // An ignored signal stays ignored across exec.
    const QString script =
        QStringLiteral("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(kib);
    const QString empty;
    return RunToEnd(QStringLiteral("bash"),
                    QStringList{QStringLiteral("-c"), script, KyrProgram()} + arguments, &empty);
}

QString PlanFolder::write(const QString& name, const QByteArray& text) {
    QFile file(m_dir.filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
    }
    return file.fileName();
}

QByteArray EightServicesIni() {
    QByteArray file;
    for (int n = 1; n <= 8; ++n) {
        const QByteArray i = QByteArray::number(n);
        file += "[Service_" + i + "]\r\nService_Name=Service " + i + "\r\nInput_Line_ID=1/" + i +
                "i\r\nOutput_Line_ID=1/" + i + "o\r\nOutput_Pgm_ID=" + i + "\r\n";
    }
    return file;
}

}  // namespace kyr::test
