#include "kyr_run_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "sim_process.h"

namespace kyr::test {

QStringList KyrRun::lines() const {
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

KyrRun RunKyr(const QStringList& arguments, const QString* password) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KYR_PASSWORD"));
    if (password) {
        env.insert(QStringLiteral("KYR_PASSWORD"), *password);
    }
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KYR_EXE), arguments);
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
