// kyr-console --record FILE, as started from a shell, and the session it
// writes: never emptied, a segment per device, every link event.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QAction>

#include "console/exchanges_window.h"
#include "console/session_recorder.h"
#include "console_driver.h"
#include "loopback_peer.h"
#include "transcript/transcript_line.h"
#include "transcript/transcript_reader.h"

class RecordOptionTest : public QObject {
    Q_OBJECT
  private slots:
    void aFileThatCannotBeMadeIsSaidAtStart();
    void theFileIsMadeAtStartAndNothingElse();
    void aFileThatIsNotATranscriptIsRefusedUntouched();
    void aSecondRunKeepsEveryLineAndAddsASegment();
    void aSecondDeviceBeginsASegmentThatNamesIt();
    void closingTheWindowWhileConnectedRecordsClosed();
};

namespace {

using kyr::test::ConsoleDriver;
using kyr::test::LoopbackPeer;

constexpr int kPatience = 15000;

// The file's lines, each read as a header or a record: a header is noted as
// "header DEVICE", a record as "SEQ CONN event TEXT [PEER]" or "SEQ CONN tx|rx".
QStringList LinesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {QStringLiteral("cannot open")};
    }
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        std::string error;
        const std::string text = line.toStdString();
        if (const auto header = kyr::ParseHeaderLine(text, error)) {
            lines << QStringLiteral("header ") + QString::fromStdString(header->device);
        } else if (const auto r = kyr::ParseRecordLine(text, error)) {
            QString shown = QStringLiteral("%1 %2 %3")
                                .arg(r->seq)
                                .arg(r->conn)
                                .arg(QString::fromLatin1(kyr::DirectionText(r->dir).data()));
            if (r->dir == kyr::Direction::Event) {
                shown += u' ' + QString::fromStdString(r->event);
            }
            if (!r->peer.empty()) {
                shown += QStringLiteral(" [") + QString::fromStdString(r->peer) + u']';
            }
            lines << shown;
        } else {
            lines << QStringLiteral("bad line: ") + QString::fromStdString(error);
        }
    }
    return lines;
}

// Close, as the user presses it, and the poll that enables Connect again.
bool Close(ConsoleDriver& c) {
    c.click(QStringLiteral("cmdClose"));
    return QTest::qWaitFor(
        [&] { return c.text(QStringLiteral("lblStat")) == QStringLiteral("Closed"); }, kPatience);
}

QString Device(const LoopbackPeer& peer) {
    return QStringLiteral("127.0.0.1:%1").arg(peer.port());
}

// A console recording to `path` that connects to the peer and sends one
// mux update, which the peer answers.
bool OneExchange(ConsoleDriver& c, LoopbackPeer& peer) {
    peer.setResponder([&peer](const QByteArray&) {
        peer.send("HTTP/1.1 200 OK\r\nContent-Length: 22\r\n\r\n<response id=\"G1099\"/>");
    });
    if (!c.connectTo(peer.port())) {
        return false;
    }
    const std::size_t before = c.window().Recorder().Store().Appended();
    c.click(QStringLiteral("Command1_0"));
    return QTest::qWaitFor([&] { return c.window().Recorder().Store().Appended() >= before + 2; },
                           kPatience);
}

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

void RecordOptionTest::aFileThatIsNotATranscriptIsRefusedUntouched() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    const QByteArray notes = "the night shift's notes\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(notes);
    }
    QProcess console;
    console.setProcessEnvironment(Offscreen());
    console.start(QStringLiteral(KYR_CONSOLE_EXE), {QStringLiteral("--record"), path});
    QVERIFY(console.waitForFinished(15000));
    QCOMPARE(console.exitCode(), 2);
    const QString error = QString::fromLocal8Bit(console.readAllStandardError());
    QVERIFY2(error.contains(QStringLiteral("kyr-console: --record: ") + path +
                            QStringLiteral(": not a transcript (line 1: not valid JSON)")),
             qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), notes);
}

void RecordOptionTest::aSecondRunKeepsEveryLineAndAddsASegment() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("overnight.jsonl"));
    LoopbackPeer peer;
    QByteArray firstRun;
    for (int run = 0; run < 2; ++run) {
        ConsoleDriver c(kyr::test::TemporarySettingsPath());
        QString error;
        QVERIFY2(c.window().Recorder().RecordTo(path, &error), qPrintable(error));
        QVERIFY(OneExchange(c, peer));
        if (run == 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            firstRun = file.readAll();
        }
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray both = file.readAll();
    QVERIFY(both.startsWith(firstRun));  // every old byte, as it was
    const QStringList one = {QStringLiteral("header ") + Device(peer),
                             QStringLiteral("1 1 event connect [%1]").arg(Device(peer)),
                             QStringLiteral("2 1 event connected"), QStringLiteral("3 1 tx"),
                             QStringLiteral("4 1 rx")};
    QCOMPARE(LinesOf(path), one + one);
}

void RecordOptionTest::aSecondDeviceBeginsASegmentThatNamesIt() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two.jsonl"));
    LoopbackPeer a;
    LoopbackPeer b;
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    QString error;
    QVERIFY2(c.window().Recorder().RecordTo(path, &error), qPrintable(error));
    QVERIFY(OneExchange(c, a));
    QVERIFY(Close(c));
    QVERIFY(OneExchange(c, b));
    QVERIFY(Close(c));
    QVERIFY(OneExchange(c, b));  // the same device again: the same segment
    QCOMPARE(LinesOf(path),
             QStringList({QStringLiteral("header ") + Device(a),
                          QStringLiteral("1 1 event connect [%1]").arg(Device(a)),
                          QStringLiteral("2 1 event connected"), QStringLiteral("3 1 tx"),
                          QStringLiteral("4 1 rx"), QStringLiteral("5 1 event closed"),
                          QStringLiteral("header ") + Device(b),
                          QStringLiteral("1 1 event connect [%1]").arg(Device(b)),
                          QStringLiteral("2 1 event connected"), QStringLiteral("3 1 tx"),
                          QStringLiteral("4 1 rx"), QStringLiteral("5 1 event closed"),
                          QStringLiteral("6 2 event connect [%1]").arg(Device(b)),
                          QStringLiteral("7 2 event connected"), QStringLiteral("8 2 tx"),
                          QStringLiteral("9 2 rx")}));
    // Save transcript cuts the live session the same way, and the reader
    // reads both segments back.
    const QString saved = dir.filePath(QStringLiteral("saved.jsonl"));
    c.window().findChild<QAction*>(QStringLiteral("actExchanges"))->trigger();
    auto* window = c.window().findChild<kyr::ExchangesWindow*>(QStringLiteral("frmExchanges"));
    QVERIFY2(window->SaveTranscript(saved, &error), qPrintable(error));
    QCOMPARE(LinesOf(saved), LinesOf(path));
    const kyr::TranscriptReadResult read = kyr::ReadTranscriptFile(saved.toStdString());
    QVERIFY2(read.ok, read.error.Text().c_str());
    QCOMPARE(read.transcript.segments.size(), std::size_t{2});
    QCOMPARE(read.transcript.segments[1].headerLine, std::size_t{7});
}

void RecordOptionTest::closingTheWindowWhileConnectedRecordsClosed() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("closed.jsonl"));
    LoopbackPeer peer;
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    QString error;
    QVERIFY2(c.window().Recorder().RecordTo(path, &error), qPrintable(error));
    QVERIFY(OneExchange(c, peer));
    c.window().close();
    QCOMPARE(LinesOf(path).constLast(), QStringLiteral("5 1 event closed"));
    QCOMPARE(c.window().Recorder().Store().Back().event, std::string("closed"));
}

QTEST_MAIN(RecordOptionTest)
#include "record_option_test.moc"
