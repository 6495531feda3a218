// kyr-console --record FILE, as started from a shell.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class RecordOptionTest : public QObject {
    Q_OBJECT
  private slots:
    void aFileThatCannotBeMadeIsSaidAtStart();
    void theFileIsMadeAtStartAndNothingElse();
};

namespace {

QProcessEnvironment Offscreen() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

}  // namespace

void RecordOptionTest::aFileThatCannotBeMadeIsSaidAtStart() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/session.jsonl"));
    QProcess console;
    console.setProcessEnvironment(Offscreen());
    console.start(QStringLiteral(KYR_CONSOLE_EXE), {QStringLiteral("--record"), path});
    QVERIFY(console.waitForFinished(15000));
    QCOMPARE(console.exitCode(), 2);
    const QString error = QString::fromLocal8Bit(console.readAllStandardError());
    QVERIFY2(
        error.contains(QStringLiteral("kyr-console: --record: ") + path + QStringLiteral(": ")),
        qPrintable(error));
}

void RecordOptionTest::theFileIsMadeAtStartAndNothingElse() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.jsonl"));
    QProcess console;
    console.setProcessEnvironment(Offscreen());
    console.setWorkingDirectory(dir.path());
    console.start(QStringLiteral(KYR_CONSOLE_EXE), {QStringLiteral("--record"), path});
    QVERIFY(console.waitForStarted(15000));
    // Made (empty: the header comes with the first record, which names the device).
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 15000);
    QCOMPARE(console.state(), QProcess::Running);
    console.kill();
    QVERIFY(console.waitForFinished(15000));
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("session.jsonl")});
}

QTEST_MAIN(RecordOptionTest)
#include "record_option_test.moc"
