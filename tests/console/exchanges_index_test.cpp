// A transcript file bigger than what is read at once, in the Exchanges
// window: shown while it is read, its records read back from the file when
// selected, a line found wrong later refusing it as a wrong line at once does.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <fstream>

#include "console/exchanges_model.h"
#include "console/exchanges_window.h"
#include "console/session_recorder.h"
#include "console_driver.h"
#include "message_box_watcher.h"
#include "transcript/transcript_line.h"
#include "transcript/transcript_reader.h"

using kyr::ExchangesWindow;
using kyr::test::ConsoleDriver;

class ExchangesIndexTest : public QObject {
    Q_OBJECT
  private slots:
    void aBigFileIsShownWhileItIsRead();
    void aWrongLineFoundLaterRefusesTheFile();
    void aFileChangedSinceItOpenedIsSaidNotMisread();
    void aLongRecordIsReadBackOffTheEventLoop();
};

namespace {

constexpr int kPatience = 20000;

std::string Body(int n) {
    // About 1 KB a record: a file of 3,000 exchanges is past the first part read at once.
    return "<response id=\"G" + std::to_string(n) + "\">" + std::string(900, 'x') + "</response>";
}

kyr::Record Tx(std::uint64_t seq, int n) {
    return kyr::Record{seq,
                       static_cast<std::int64_t>(seq) * 10,
                       "2026-12-26T01:00:00.000Z",
                       1,
                       kyr::Direction::Tx,
                       "POST /xmlrq HTTP/1.1\r\n\r\n<request id=\"G" + std::to_string(n) + "\"/>",
                       ""};
}

kyr::Record Rx(std::uint64_t seq, int n) {
    const std::string body = Body(n);
    return kyr::Record{
        seq,
        static_cast<std::int64_t>(seq) * 10,
        "2026-12-26T01:00:00.000Z",
        1,
        kyr::Direction::Rx,
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
        ""};
}

// `exchanges` exchanges in a first segment, then a second segment of one
// event; `tail` after it all.
QString BigFile(const QTemporaryDir& dir, int exchanges, const std::string& tail = {}) {
    const QString path = dir.filePath(QStringLiteral("big.jsonl"));
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << kyr::HeaderLine({1, "2026-12-26T01:00:00.000Z", "kyr-console 0.0.25", "dev1:80"});
    std::uint64_t seq = 0;
    for (int n = 1; n <= exchanges; ++n) {
        out << kyr::RecordLine(Tx(++seq, n));
        out << kyr::RecordLine(Rx(++seq, n));
    }
    out << kyr::HeaderLine({1, "2026-12-26T02:00:00.000Z", "kyr-console 0.0.25", "dev2:80"});
    kyr::Record closed{1, 0, "2026-12-26T02:00:00.000Z", 1, kyr::Direction::Event, "", "closed"};
    out << kyr::RecordLine(closed) << tail;
    return path;
}

ExchangesWindow* OpenWindow(ConsoleDriver& c) {
    c.window().findChild<QAction*>(QStringLiteral("actExchanges"))->trigger();
    return c.window().findChild<ExchangesWindow*>(QStringLiteral("frmExchanges"));
}

}  // namespace

void ExchangesIndexTest::aBigFileIsShownWhileItIsRead() {
    QTemporaryDir dir;
    const QString path = BigFile(dir, 3000);
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblExchanges"));
    auto* info = window->findChild<QLabel*>(QStringLiteral("lblExchangeInfo"));
    auto* chooser = window->findChild<QComboBox*>(QStringLiteral("cmbTranscriptSegment"));
    QSignalSpy indexed(window, &ExchangesWindow::FileIndexed);
    QString error;
    QVERIFY2(window->OpenTranscript(path, &error), qPrintable(error));

    // Its first rows at once, the rest still being read.
    QVERIFY(window->FileBeingRead());
    const int first = table->model()->rowCount();
    QVERIFY2(first > 0 && first < 6000, qPrintable(QString::number(first)));
    QCOMPARE(table->model()->index(0, kyr::ExchangesModel::kFirstLine).data().toString(),
             QStringLiteral("POST /xmlrq HTTP/1.1"));
    QVERIFY2(info->text().contains(QStringLiteral("so far; reading the file")),
             qPrintable(info->text()));
    QVERIFY2(!window->SaveTranscript(dir.filePath(QStringLiteral("early.jsonl")), &error),
             "a file half read is not saved as if whole");
    QVERIFY2(error.endsWith(QStringLiteral("still being read")), qPrintable(error));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("early.jsonl"))));

    QTRY_COMPARE_WITH_TIMEOUT(indexed.count(), 1, kPatience);
    QVERIFY(!window->FileBeingRead());
    QCOMPARE(table->model()->rowCount(), 6000);
    QCOMPARE(chooser->count(), 2);
    QVERIFY(chooser->isVisibleTo(window));
    QCOMPARE(window->windowTitle(),
             QStringLiteral("Exchanges \u2014 big.jsonl, segment 1 of 2, from line 1 "
                            "(kyr-console 0.0.25, dev1:80)"));
    QVERIFY2(info->text().startsWith(QStringLiteral(
                 "big.jsonl (read only), segment 1 of 2, from line 1: 6000 records, ")),
             qPrintable(info->text()));

    // A row far into the file, read back by seek.
    window->SelectRecord(5999);
    QCOMPARE(window->ShownIndex(), 5999);
    QCOMPARE(table->model()->index(5999, kyr::ExchangesModel::kNumber).data().toString(),
             QStringLiteral("6000"));
    QCOMPARE(table->model()->index(5999, kyr::ExchangesModel::kId).data().toString(),
             QStringLiteral("G3000"));
    QCOMPARE(table->model()->index(5999, kyr::ExchangesModel::kBytes).data().toString(),
             QStringLiteral("972"));
    QCOMPARE(table->model()->index(5999, kyr::ExchangesModel::kDelta).data().toString(),
             QStringLiteral("0.010"));
    auto* raw = window->findChild<QPlainTextEdit*>(QStringLiteral("txtExchangeRaw"));
    QTRY_VERIFY_WITH_TIMEOUT(raw->toPlainText().endsWith(QStringLiteral("</response>")), kPatience);
    QVERIFY(raw->toPlainText().startsWith(
        QStringLiteral("HTTP/1.1 200 OK\\r\\n\nContent-Length: 932\\r\\n\n\\r\\n\n"
                       "<response id=\"G3000\">xxx")));
    auto* roundTrip = window->findChild<QLabel*>(QStringLiteral("lblRoundTrip"));
    window->SelectRecord(5998);
    QCOMPARE(roundTrip->text(), QStringLiteral("Request G3000: answered by record 6000 after "
                                               "0.010 ms"));

    // Saved whole once read, segment by segment.
    const QString saved = dir.filePath(QStringLiteral("first.jsonl"));
    QVERIFY2(window->SaveTranscript(saved, &error), qPrintable(error));
    const kyr::TranscriptReadResult read = kyr::ReadTranscriptFile(saved.toStdString());
    QVERIFY2(read.ok, read.error.Text().c_str());
    QCOMPARE(read.transcript.records.size(), std::size_t{6000});
    QCOMPARE(read.transcript.records[5999].data, Rx(6000, 3000).data);
    window->ShowSegment(1);
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, kyr::ExchangesModel::kFirstLine).data().toString(),
             QStringLiteral("closed"));
}

void ExchangesIndexTest::aWrongLineFoundLaterRefusesTheFile() {
    QTemporaryDir dir;
    const QString path = BigFile(dir, 3000, "not json\n");  // line 6004
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    kyr::test::MessageBoxWatcher boxes;
    QString error;
    QVERIFY2(window->OpenTranscript(path, &error), qPrintable(error));
    QVERIFY(window->ShowingFile());
    QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, kPatience);
    QCOMPARE(boxes.seen()[0].title, QStringLiteral("Open transcript"));
    QVERIFY2(boxes.seen()[0].text.startsWith(path + QStringLiteral(":6004: ")),
             qPrintable(boxes.seen()[0].text));
    QVERIFY(!window->ShowingFile());
    QCOMPARE(window->windowTitle(), QStringLiteral("Exchanges"));
}

void ExchangesIndexTest::aFileChangedSinceItOpenedIsSaidNotMisread() {
    QTemporaryDir dir;
    const QString path = BigFile(dir, 2);
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QString error;
    QVERIFY2(window->OpenTranscript(path, &error), qPrintable(error));
    QVERIFY(!window->FileBeingRead());
    {
        std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
        out << "{}\n";
    }
    auto* roundTrip = window->findChild<QLabel*>(QStringLiteral("lblRoundTrip"));
    window->SelectRecord(1);
    QCOMPARE(window->ShownIndex(), -1);
    QVERIFY2(roundTrip->text().contains(QStringLiteral("changed since it was opened")),
             qPrintable(roundTrip->text()));
}

void ExchangesIndexTest::aLongRecordIsReadBackOffTheEventLoop() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.jsonl"));
    const std::string body = "<response id=\"G1\">" + std::string(7'000'000, 'y') + "</response>";
    {
        std::ofstream out(path.toStdString(), std::ios::binary);
        out << kyr::HeaderLine({1, "2026-12-26T01:00:00.000Z", "kyr-console 0.0.25", "dev1:80"});
        out << kyr::RecordLine(Tx(1, 1));
        kyr::Record rx = Rx(2, 1);
        rx.data =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        out << kyr::RecordLine(rx);  // a line of 9.3 MB, more than is read at once
    }
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QSignalSpy indexed(window, &ExchangesWindow::FileIndexed);
    QString error;
    QVERIFY2(window->OpenTranscript(path, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(indexed.count(), 1, kPatience);
    auto* roundTrip = window->findChild<QLabel*>(QStringLiteral("lblRoundTrip"));
    auto* raw = window->findChild<QPlainTextEdit*>(QStringLiteral("txtExchangeRaw"));

    window->SelectRecord(1);
    QCOMPARE(roundTrip->text(), QStringLiteral("Reading record 2 from the file\u2026"));
    QCOMPARE(window->ShownIndex(), -1);
    QTRY_COMPARE_WITH_TIMEOUT(window->ShownIndex(), 1, kPatience);
    QCOMPARE(roundTrip->text(), QStringLiteral("Record 2, 7000073 bytes"));
    QTRY_VERIFY_WITH_TIMEOUT(raw->toPlainText().endsWith(QStringLiteral("yyy</response>")),
                             kPatience);

    // The request: its answer's line is too long to time on the event loop.
    window->SelectRecord(0);
    QCOMPARE(roundTrip->text(), QStringLiteral("Request G1: timing its answer\u2026"));
    QTRY_COMPARE_WITH_TIMEOUT(roundTrip->text(),
                              QStringLiteral("Request G1: answered by record 2 after 0.010 ms"),
                              kPatience);

    // A read still under way for a row left is dropped, not shown.
    window->SelectRecord(1);
    window->SelectRecord(0);
    QThreadPool::globalInstance()->waitForDone();  // the read is done and its result posted
    QCoreApplication::processEvents();
    QCOMPARE(window->ShownIndex(), 0);
    QVERIFY2(roundTrip->text().startsWith(QStringLiteral("Request G1: ")),
             qPrintable(roundTrip->text()));
}

QTEST_MAIN(ExchangesIndexTest)
#include "exchanges_index_test.moc"
