// Packet captures opened in the Exchanges window: imported as kyr import
// reads them (a segment per device), what the capture lacks said in the info
// line, and a capture that cannot be read refused in a message box.
#include <QFile>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "console/capture_files.h"
#include "console/exchanges_model.h"
#include "console/exchanges_window.h"
#include "console_driver.h"
#include "message_box_watcher.h"
#include "transcript/transcript_reader.h"

using kyr::ExchangesModel;
using kyr::ExchangesWindow;
using kyr::test::ConsoleDriver;
using kyr::test::MessageBoxWatcher;

class ExchangesCaptureTest : public QObject {
    Q_OBJECT
  private slots:
    void aRepairedCaptureShowsItsRecordsAndTheLostBytes();
    void aConsoleSessionCaptureShowsTheSessionsBytes();
    void aCaptureCutMidPacketShowsThePacketsBeforeIt();
    void aCaptureLargerThanTheStoreStopsAndSaysSo();
    void anUnreadableCaptureIsRefusedInAMessageBox_data();
    void anUnreadableCaptureIsRefusedInAMessageBox();
};

namespace {

QString Fixture(const char* name) {
    return QStringLiteral(KYR_FIXTURES_DIR "/") + QLatin1String(name);
}

ExchangesWindow* OpenWindow(ConsoleDriver& c) {
    c.window().findChild<QAction*>(QStringLiteral("actExchanges"))->trigger();
    return c.window().findChild<ExchangesWindow*>(QStringLiteral("frmExchanges"));
}

QString Cell(const ExchangesWindow* window, int row, int column) {
    const auto* table = window->findChild<QTableView*>(QStringLiteral("tblExchanges"));
    return table->model()->index(row, column).data().toString();
}

QString Info(const ExchangesWindow* window) {
    return window->findChild<QLabel*>(QStringLiteral("lblExchangeInfo"))->text();
}

// The bytes that went one way, joined: a capture's segment boundaries need
// not be those of the recorder, the bytes must be the same.
std::string Joined(const std::vector<kyr::Record>& records, kyr::Direction dir) {
    std::string all;
    for (const kyr::Record& r : records) {
        if (r.dir == dir) {
            all += r.data;
        }
    }
    return all;
}

std::vector<kyr::Record> Shown(const kyr::SessionStore& store) {
    std::vector<kyr::Record> records;
    for (std::size_t i = 0; i < store.Size(); ++i) {
        records.push_back(store.At(i));
    }
    return records;
}

}  // namespace

void ExchangesCaptureTest::aRepairedCaptureShowsItsRecordsAndTheLostBytes() {
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    for (const char* name : {"repair.pcap", "repair.pcapng"}) {
        MessageBoxWatcher boxes;
        QVERIFY(window->OpenTranscriptAndSay(Fixture(name)));
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(window->SegmentCount(), std::size_t{1});
        QCOMPARE(window->ShownStore().Size(), std::size_t{9});
        // The retransmission taken once, the out-of-order segment in place.
        QCOMPARE(Cell(window, 2, ExchangesModel::kFirstLine),
                 QStringLiteral("POST /xmlrq HTTP/1.1"));
        QCOMPARE(Cell(window, 6, ExchangesModel::kFirstLine),
                 QStringLiteral("error: capture lost 20 bytes"));
        QCOMPARE(Cell(window, 8, ExchangesModel::kFirstLine), QStringLiteral("closed"));
        const kyr::Record& tx = window->ShownStore().At(4);
        QVERIFY2(tx.data.find("password=\"******\"") != std::string::npos, tx.data.c_str());
        QVERIFY2(Info(window).startsWith(QLatin1String(name) +
                                         QStringLiteral(", capture lost 20 bytes (read only): "
                                                        "9 records")),
                 qPrintable(Info(window)));
        QVERIFY2(window->windowTitle().endsWith(QStringLiteral(", 127.0.0.1:8080)")),
                 qPrintable(window->windowTitle()));
    }
}

void ExchangesCaptureTest::aConsoleSessionCaptureShowsTheSessionsBytes() {
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QString error;
    QVERIFY2(window->OpenTranscript(Fixture("console_session.pcap"), &error), qPrintable(error));
    QCOMPARE(window->SegmentCount(), std::size_t{1});
    // The recorder's own transcript of the session the capture was taken of.
    const kyr::TranscriptReadResult recorded =
        kyr::ReadTranscriptFile(Fixture("console_session.jsonl").toStdString());
    QVERIFY2(recorded.ok, recorded.error.Text().c_str());
    const std::vector<kyr::Record> shown = Shown(window->ShownStore());
    for (const kyr::Direction dir : {kyr::Direction::Tx, kyr::Direction::Rx}) {
        const std::string want = Joined(recorded.transcript.records, dir);
        QVERIFY(!want.empty());
        QCOMPARE(Joined(shown, dir), want);
    }
    QCOMPARE(Cell(window, 2, ExchangesModel::kFirstLine), QStringLiteral("POST /xmlrq HTTP/1.1"));
    QCOMPARE(Cell(window, 3, ExchangesModel::kFirstLine), QStringLiteral("HTTP/1.1 200 OK"));
    QVERIFY2(Info(window).startsWith(
                 QStringLiteral("console_session.pcap (read only): %1 records").arg(shown.size())),
             qPrintable(Info(window)));
}

void ExchangesCaptureTest::aCaptureCutMidPacketShowsThePacketsBeforeIt() {
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    MessageBoxWatcher boxes;
    QVERIFY(window->OpenTranscriptAndSay(Fixture("truncated.pcap")));
    QVERIFY(boxes.seen().isEmpty());
    QCOMPARE(window->ShownStore().Size(), std::size_t{2});
    QVERIFY2(Info(window).startsWith(
                 QStringLiteral("truncated.pcap, cut short after packet 3: truncated dump file")),
             qPrintable(Info(window)));
}

void ExchangesCaptureTest::aCaptureLargerThanTheStoreStopsAndSaysSo() {
    struct Case {
        kyr::SessionStore::Bound bound;
        std::size_t kept;
        QString notes;
    };
    const Case cases[] = {
        {{5, 1024 * 1024},
         5,
         QStringLiteral("stopped after 5 records (the window holds 5 records or 1 MB)")},
        // The bytes bound: 90 bytes in the first four records, then 45 more.
        {{100, 100},
         4,
         QStringLiteral("stopped after 4 records (the window holds 100 records or 0 MB)")},
        {{9, 1024 * 1024}, 9, QStringLiteral("capture lost 20 bytes")},
    };
    for (const Case& c : cases) {
        const kyr::OpenedTranscript opened = kyr::OpenCaptureFile(Fixture("repair.pcap"), c.bound);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QCOMPARE(opened.segments.size(), std::size_t{1});
        QCOMPARE(opened.segments[0].store.Size(), c.kept);
        QVERIFY2(opened.notes.startsWith(c.notes), qPrintable(opened.notes));
    }
}

void ExchangesCaptureTest::anUnreadableCaptureIsRefusedInAMessageBox_data() {
    QTest::addColumn<QByteArray>("bytes");  // empty: wifi.pcap itself
    QTest::addColumn<QString>("reason");
    QTest::newRow("link type") << QByteArray()
                               << QStringLiteral(
                                      "link type IEEE802_11 (802.11) is not read; captures of "
                                      "Ethernet, Linux cooked (v1, v2), loopback and raw IP are");
    QTest::newRow("cut in its header")
        << QByteArray("\xd4\xc3\xb2\xa1\x02\x00\x04\x00", 8) << QStringLiteral("truncated");
    QTest::newRow("garbage after the magic")
        << QByteArray("\x0a\x0d\x0d\x0a") + QByteArray(60, '\xee') << QString();
    QTest::newRow("garbage") << QByteArray("\x01\x02garbage\xff")
                             << QStringLiteral("not a packet capture (pcap or pcapng)");
}

void ExchangesCaptureTest::anUnreadableCaptureIsRefusedInAMessageBox() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = Fixture("wifi.pcap");
    if (!bytes.isEmpty()) {
        path = dir.filePath(QStringLiteral("broken.pcap"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    MessageBoxWatcher boxes;
    QVERIFY(!window->OpenTranscriptAndSay(path));
    QCOMPARE(boxes.seen().size(), 1);
    const MessageBoxWatcher::Seen& box = boxes.seen().first();
    QCOMPARE(box.title, QStringLiteral("Open transcript"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.text.startsWith(path + QStringLiteral(": ")), qPrintable(box.text));
    QVERIFY2(box.text.size() > path.size() + 2, qPrintable(box.text));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    QVERIFY(!window->ShowingFile());
}

QTEST_MAIN(ExchangesCaptureTest)
#include "exchanges_capture_test.moc"
