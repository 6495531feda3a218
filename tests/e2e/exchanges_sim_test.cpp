// The Exchanges window against a real kyr-sim on loopback: what the session
// store holds, what the views show, and the transcript files it writes.
#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "console/exchanges_model.h"
#include "console/exchanges_window.h"
#include "console/hex_view.h"
#include "console/session_recorder.h"
#include "console_driver.h"
#include "kyr_process.h"
#include "sim_process.h"
#include "transcript/transcript_reader.h"

using kyr::ExchangesModel;
using kyr::ExchangesWindow;
using kyr::cli::test::KyrProcess;
using kyr::cli::test::runKyr;
using kyr::sim::test::kPatience;
using kyr::sim::test::SimProcess;
using kyr::test::ConsoleDriver;

namespace {

struct LoggedText {
    QString direction;  // as the simulator saw it: rx = a request, tx = an answer
    QByteArray text;
};

// The simulator's own log of the exchange: requests it read, answers it wrote.
QList<LoggedText> SimLog(const QString& path) {
    QFile file(path);
    QList<LoggedText> all;
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
            all.append({line.value(QStringLiteral("direction")).toString(),
                        line.value(QStringLiteral("text")).toString().toUtf8()});
        }
    }
    return all;
}

QString Cell(const QTableView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

// The bytes as the Raw view is to show them, written out here by hand (the
// session's bytes are all printable ASCII, CR, LF and TAB).
QString Visible(QByteArray bytes) {
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    text.replace(QStringLiteral("\r"), QStringLiteral("\\r"));
    text.replace(QStringLiteral("\n"), QStringLiteral("\\n\n"));
    text.replace(QStringLiteral("\t"), QStringLiteral("\\t"));
    return text;
}

class Session {
  public:
    Session()
        : m_log(m_dir.filePath(QStringLiteral("sim.jsonl"))),
          m_console(kyr::test::EightDistinctServices()) {
        // A made-up password the simulator expects, to see it masked everywhere.
        m_started = m_sim.start({QStringLiteral("--log"), m_log}, QStringLiteral("s3cret"));
    }
    bool connect() { return m_started && m_console.connectTo(m_sim.port()); }
    // Through `kyr record`, which writes its own transcript of the session to `file`.
    bool connectThroughRecord(const QString& file) {
        return m_started &&
               m_record.start({QStringLiteral("record"), QStringLiteral("--listen"),
                               QStringLiteral("127.0.0.1:0"), QStringLiteral("--to"),
                               QStringLiteral("127.0.0.1:%1").arg(m_sim.port()),
                               QStringLiteral("--out"), file}) &&
               m_console.connectTo(m_record.port());
    }
    KyrProcess& record() { return m_record; }
    ConsoleDriver& console() { return m_console; }
    QList<LoggedText> simLog() const { return SimLog(m_log); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    ExchangesWindow* openWindow() {
        m_console.window().findChild<QAction*>(QStringLiteral("actExchanges"))->trigger();
        return m_console.window().findChild<ExchangesWindow*>(QStringLiteral("frmExchanges"));
    }
    // Login, all eight splice rows, and the mux switched to active.
    bool runSweep() {
        ConsoleDriver& c = m_console;
        c.setText(QStringLiteral("txtPass"), QStringLiteral("s3cret"));
        c.click(QStringLiteral("cmdLogIn"));
        if (!QTest::qWaitFor([&] { return !c.window().State().session.sessionId.empty(); },
                             kPatience)) {
            return false;
        }
        for (int r = 0; r < 8; ++r) {
            c.select(QStringLiteral("cmbSrc_%1").arg(r), r + 1);
            c.select(QStringLiteral("cmbDes_%1").arg(r), 8 - r);
        }
        c.click(QStringLiteral("cmbSplice"));
        if (!QTest::qWaitFor([&] { return c.window().State().sweepCursor.Row() == 8; },
                             kPatience)) {
            qWarning("the sweep stopped at row %d", c.window().State().sweepCursor.Row());
            return false;
        }
        c.click(QStringLiteral("Command1_0"));
        const bool all = QTest::qWaitFor([this] { return simLog().size() == 20; }, kPatience);
        if (!all) {
            qWarning("the simulator logged %d texts", static_cast<int>(simLog().size()));
        }
        // The console has the last answer too: 22 records in all.
        return all && QTest::qWaitFor([&] { return c.window().Recorder().Store().Size() == 22; },
                                      kPatience);
    }

  private:
    QTemporaryDir m_dir;
    QString m_log;
    SimProcess m_sim;
    KyrProcess m_record;
    ConsoleDriver m_console;
    bool m_started = false;
};

}  // namespace

class ExchangesSimTest : public QObject {
    Q_OBJECT
  private slots:
    void theTableHoldsEveryRecordInOrder();
    void rawHexAndXmlShowTheSelectedRecord();
    void saveAndRecordWriteTheSameTranscript();
    void openShowsAFileReadOnly();
    void saveEqualsWhatKyrRecordRecorded();
};

void ExchangesSimTest::theTableHoldsEveryRecordInOrder() {
    Session s;
    QVERIFY(s.connect());
    ExchangesWindow* window = s.openWindow();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(s.runSweep());

    auto* table = window->findChild<QTableView*>(QStringLiteral("tblExchanges"));
    QVERIFY(table != nullptr);
    // connect, connected, then ten requests each with its answer.
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 22, kPatience);
    QStringList rows;
    for (int r = 0; r < 22; ++r) {
        rows << Cell(table, r, ExchangesModel::kNumber) + QLatin1Char(' ') +
                    Cell(table, r, ExchangesModel::kDirection) + QLatin1Char(' ') +
                    Cell(table, r, ExchangesModel::kId);
    }
    QStringList expected{QStringLiteral("1 event "), QStringLiteral("2 event "),
                         QStringLiteral("3 tx G1000"), QStringLiteral("4 rx G1000")};
    for (int n = 5; n < 21; n += 2) {
        expected << QStringLiteral("%1 tx G1002").arg(n)
                 << QStringLiteral("%1 rx G1002").arg(n + 1);
    }
    expected << QStringLiteral("21 tx G1099") << QStringLiteral("22 rx G1099");
    QCOMPARE(rows, expected);
    QCOMPARE(Cell(table, 0, ExchangesModel::kFirstLine), QStringLiteral("connect"));
    QCOMPARE(Cell(table, 1, ExchangesModel::kFirstLine), QStringLiteral("connected"));
    QCOMPARE(Cell(table, 2, ExchangesModel::kFirstLine), QStringLiteral("POST /xmlrq HTTP/1.1"));
    QCOMPARE(Cell(table, 3, ExchangesModel::kFirstLine), QStringLiteral("HTTP/1.1 200 OK"));

    // Byte for byte what the simulator read and wrote, in the same order; the
    // password masked one '*' a byte where the simulator writes "***".
    const QList<LoggedText> log = s.simLog();
    const kyr::SessionStore& store = s.console().window().Recorder().Store();
    for (int i = 0; i < 20; ++i) {
        const kyr::Record& r = store.At(static_cast<std::size_t>(i + 2));
        QCOMPARE(
            QString::fromLatin1(kyr::DirectionText(r.dir).data()),
            log[i].direction == QStringLiteral("rx") ? QStringLiteral("tx") : QStringLiteral("rx"));
        QByteArray sent = log[i].text;
        sent.replace("password=\"***\"", "password=\"******\"");
        QCOMPARE(QByteArray::fromStdString(r.data), sent);
        QCOMPARE(Cell(table, i + 2, ExchangesModel::kBytes), QString::number(sent.size()));
    }
    QVERIFY(!QByteArray::fromStdString(store.At(2).data).contains("s3cret"));
}

void ExchangesSimTest::rawHexAndXmlShowTheSelectedRecord() {
    Session s;
    QVERIFY(s.connect());
    QVERIFY(s.runSweep());
    ExchangesWindow* window = s.openWindow();
    QVERIFY(window != nullptr);
    const kyr::SessionStore& store = s.console().window().Recorder().Store();
    QTRY_COMPARE_WITH_TIMEOUT(store.Size(), std::size_t{22}, kPatience);

    window->SelectRecord(2);  // the login
    auto* raw = window->findChild<QPlainTextEdit*>(QStringLiteral("txtExchangeRaw"));
    const QByteArray login = QByteArray::fromStdString(store.At(2).data);
    QTRY_COMPARE_WITH_TIMEOUT(raw->toPlainText(), Visible(login), kPatience);
    QVERIFY(raw->toPlainText().startsWith(
        QStringLiteral("POST /xmlrq HTTP/1.1\\r\\n\nContent-Type: text/xml\\r\\n\n")));
    QVERIFY(raw->toPlainText().contains(QStringLiteral("password=\"******\"")));
    auto* roundTrip = window->findChild<QLabel*>(QStringLiteral("lblRoundTrip"));
    QVERIFY2(
        roundTrip->text().startsWith(QStringLiteral("Request G1000: answered by record 4 after ")),
        qPrintable(roundTrip->text()));

    auto* views = window->findChild<QTabWidget*>(QStringLiteral("tabExchangeViews"));
    auto* hex = window->findChild<kyr::HexView*>(QStringLiteral("viewExchangeHex"));
    views->setCurrentWidget(hex);
    QCOMPARE(hex->RowText(0),
             QStringLiteral(
                 "00000000  50 4f 53 54 20 2f 78 6d 6c 72 71 20 48 54 54 50  POST /xmlrq HTTP"));
    QCOMPARE(hex->RowCount(), (login.size() + 15) / 16);

    window->SelectRecord(3);  // the login answer
    views->setCurrentIndex(2);
    auto* xml = window->findChild<QPlainTextEdit*>(QStringLiteral("txtExchangeXml"));
    QTRY_VERIFY_WITH_TIMEOUT(
        xml->toPlainText().startsWith(QStringLiteral("<response id=\"G1000\"")), kPatience);
    QVERIFY2(xml->toPlainText().contains(QStringLiteral("\n  <session sid=\"")),
             qPrintable(xml->toPlainText()));

    // Find in the current view, forward and back.
    window->findChild<QLineEdit*>(QStringLiteral("txtFind"))->setText(QStringLiteral("session"));
    QVERIFY(window->FindNext(false));
    QCOMPARE(xml->textCursor().selectedText(), QStringLiteral("session"));
    views->setCurrentWidget(hex);
    QVERIFY(window->FindNext(false));
    QCOMPARE(hex->SelectionLength(), 7);
    QCOMPARE(QByteArray::fromStdString(store.At(3).data).mid(hex->SelectionStart(), 7),
             QByteArray("session"));
}

void ExchangesSimTest::saveAndRecordWriteTheSameTranscript() {
    Session s;
    const QString recorded = s.path(QStringLiteral("live.jsonl"));
    QString error;
    QVERIFY2(s.console().window().Recorder().RecordTo(recorded, &error), qPrintable(error));
    QVERIFY(s.connect());
    QVERIFY(s.runSweep());
    ExchangesWindow* window = s.openWindow();
    const QString saved = s.path(QStringLiteral("saved.jsonl"));
    QVERIFY2(window->SaveTranscript(saved, &error), qPrintable(error));

    const kyr::TranscriptReadResult a = kyr::ReadTranscriptFile(saved.toStdString());
    const kyr::TranscriptReadResult b = kyr::ReadTranscriptFile(recorded.toStdString());
    QVERIFY2(a.ok, a.error.Text().c_str());
    QVERIFY2(b.ok, b.error.Text().c_str());
    QCOMPARE(a.transcript.records.size(), std::size_t{22});
    QCOMPARE(b.transcript.records.size(), a.transcript.records.size());
    QCOMPARE(a.transcript.header.tool.substr(0, 12), std::string("kyr-console "));
    QCOMPARE(a.transcript.header.device, b.transcript.header.device);
    for (std::size_t i = 0; i < a.transcript.records.size(); ++i) {
        const kyr::Record& x = a.transcript.records[i];
        const kyr::Record& y = b.transcript.records[i];
        QCOMPARE(x.seq, y.seq);
        QCOMPARE(x.tUs, y.tUs);
        QCOMPARE(x.conn, y.conn);
        QVERIFY(x.dir == y.dir);
        QCOMPARE(x.data, y.data);
        QCOMPARE(x.event, y.event);
    }
    // Nowhere in the clear, in either file.
    QVERIFY(!kyr::test::ReadFileBytes(saved.toStdString()).empty());
    for (const QString& file : {saved, recorded}) {
        const std::string bytes = kyr::test::ReadFileBytes(file.toStdString());
        QVERIFY(bytes.find("s3cret") == std::string::npos);
        QVERIFY(bytes.find("czNjcmV0") == std::string::npos);  // base64 of it
    }
}

void ExchangesSimTest::openShowsAFileReadOnly() {
    Session s;
    QVERIFY(s.connect());
    QVERIFY(s.runSweep());
    ExchangesWindow* window = s.openWindow();
    const QString saved = s.path(QStringLiteral("saved.jsonl"));
    QString error;
    QVERIFY(window->SaveTranscript(saved, &error));
    QVERIFY2(window->OpenTranscript(saved, &error), qPrintable(error));
    QVERIFY(window->ShowingFile());
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblExchanges"));
    QCOMPARE(table->model()->rowCount(), 22);
    // The live session goes on meanwhile, and is back with "Live session".
    s.console().click(QStringLiteral("Command1_1"));
    QTRY_COMPARE_WITH_TIMEOUT(s.console().window().Recorder().Store().Size(), std::size_t{24},
                              kPatience);
    QTest::qWait(100);
    QCOMPARE(table->model()->rowCount(), 22);
    window->findChild<QPushButton*>(QStringLiteral("cmdLiveSession"))->click();
    QCOMPARE(table->model()->rowCount(), 24);

    // Not a transcript: said with the file and the line.
    const QString bad = s.path(QStringLiteral("bad.jsonl"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "{\"kyr_transcript\":1,\"created\":\"x\",\"tool\":\"t\",\"device\":\"d\"}\nnot json\n");
    file.close();
    QVERIFY(!window->OpenTranscript(bad, &error));
    QVERIFY2(error.startsWith(bad + QStringLiteral(":2:")), qPrintable(error));
    QVERIFY(!window->ShowingFile());
}

void ExchangesSimTest::saveEqualsWhatKyrRecordRecorded() {
    Session s;
    const QString recorded = s.path(QStringLiteral("kyr-record.jsonl"));
    QVERIFY(s.connectThroughRecord(recorded));
    QVERIFY(s.runSweep());
    ExchangesWindow* window = s.openWindow();
    const QString saved = s.path(QStringLiteral("saved.jsonl"));
    QString error;
    QVERIFY2(window->SaveTranscript(saved, &error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(s.record().out().count(QStringLiteral(" conn 1 ")) == 10, kPatience);
    QCOMPARE(s.record().terminate(), 0);

    const kyr::TranscriptReadResult a = kyr::ReadTranscriptFile(saved.toStdString());
    const kyr::TranscriptReadResult b = kyr::ReadTranscriptFile(recorded.toStdString());
    QVERIFY2(a.ok, a.error.Text().c_str());
    QVERIFY2(b.ok, b.error.Text().c_str());
    // The same bytes each way, in the same records, on the same connection;
    // the link events are each side's own (the console's link ends at kyr record).
    auto wire = [](const kyr::Transcript& t) {
        QStringList records;
        for (const kyr::Record& r : t.records) {
            if (r.dir != kyr::Direction::Event) {
                records << QStringLiteral("%1 %2 %3")
                               .arg(r.conn)
                               .arg(QString::fromLatin1(kyr::DirectionText(r.dir).data()))
                               .arg(QString::fromLatin1(
                                   QByteArray::fromStdString(r.data).toBase64()));
            }
        }
        return records;
    };
    QCOMPARE(wire(a.transcript).size(), 20);
    QCOMPARE(wire(a.transcript), wire(b.transcript));
    QCOMPARE(a.transcript.records[0].event, b.transcript.records[0].event);  // "connect"

    const auto show = runKyr({QStringLiteral("show"), saved});
    QCOMPARE(show.exitCode, 0);
    QVERIFY2(show.out.count(QStringLiteral("G1002")) >= 16, qPrintable(show.out.left(400)));
    QVERIFY(show.out.contains(QStringLiteral("password=\"******\"")));
    const auto diff = runKyr({QStringLiteral("diff"), saved, recorded});
    QVERIFY2(diff.exitCode == 0, qPrintable(diff.out + diff.err));

    // And kyr record's file opens in the window like the console's own.
    QVERIFY2(window->OpenTranscript(recorded, &error), qPrintable(error));
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblExchanges"));
    QCOMPARE(table->model()->rowCount(), static_cast<int>(b.transcript.records.size()));
    QVERIFY(window->windowTitle().contains(QStringLiteral("kyr record")));
}

QTEST_MAIN(ExchangesSimTest)
#include "exchanges_sim_test.moc"
