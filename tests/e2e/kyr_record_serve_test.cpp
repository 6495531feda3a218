#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>
#include <memory>

#include "console_driver.h"
#include "kyr_process.h"
#include "sim_process.h"
#include "transcript/exchanges.h"
#include "transcript/transcript_reader.h"

using kyr::cli::test::KyrProcess;
using kyr::cli::test::runKyr;
using kyr::sim::test::kPatience;
using kyr::sim::test::SimProcess;
using kyr::test::ConsoleDriver;

namespace {

const QString kPassword = QStringLiteral("Se<r&t7");  // escaped on the wire: 14 bytes
const QString kSimFlags = QStringLiteral("--password");

std::filesystem::path EightServices() {
    std::string file;
    for (int n = 1; n <= 8; ++n) {
        const std::string i = std::to_string(n);
        file += "[Service_" + i + "]\r\nService_Name=Service " + i + "\r\nInput_Line_ID=1/" + i +
                "i\r\nOutput_Line_ID=1/" + i + "o\r\nOutput_Pgm_ID=" + i + "\r\n";
    }
    return kyr::test::SettingsFileWith(file);
}

// What the console shows after each step of the session.
struct Seen {
    QStringList tx;  // the TX pane after login, after the sweep, after the mux switch
    QStringList rx;  // the RX pane at the same moments
    std::string sessionId;
    std::string managerId;
};

// A login, an eight-row sweep and a mux switch, driven through the controls.
Seen RunSession(ConsoleDriver& c) {
    Seen seen;
    const auto step = [&] {
        seen.tx << c.text(QStringLiteral("txtTx"));
        seen.rx << c.text(QStringLiteral("txtRx"));
    };
    c.setText(QStringLiteral("txtPass"), kPassword);
    c.click(QStringLiteral("cmdLogIn"));
    if (!QTest::qWaitFor([&] { return !c.window().State().session.sessionId.empty(); },
                         kPatience)) {
        return seen;
    }
    step();
    seen.sessionId = c.window().State().session.sessionId;
    seen.managerId = c.window().State().session.managerId;
    for (int r = 0; r < 8; ++r) {
        c.select(QStringLiteral("cmbSrc_%1").arg(r), r + 1);
        c.select(QStringLiteral("cmbDes_%1").arg(r), 8 - r);
    }
    c.click(QStringLiteral("cmbSplice"));
    if (!QTest::qWaitFor([&] { return c.window().State().sweepCursor.Row() == 8; }, kPatience)) {
        return seen;
    }
    if (!QTest::qWaitFor(
            [&] { return c.text(QStringLiteral("txtRx")).contains(QStringLiteral("G1002")); },
            kPatience)) {
        return seen;
    }
    step();
    c.click(QStringLiteral("Command1_0"));
    if (QTest::qWaitFor(
            [&] { return c.text(QStringLiteral("txtRx")).contains(QStringLiteral("G1099")); },
            kPatience)) {
        step();
    }
    return seen;
}

// The simulator's log: the requests it took in and the answers it sent, in order.
struct SimLog {
    QStringList requests;
    QStringList answers;
};

SimLog ReadSimLog(const QString& path) {
    QFile file(path);
    SimLog log;
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
            const QString text = line.value(QStringLiteral("text")).toString();
            (line.value(QStringLiteral("direction")).toString() == QStringLiteral("rx")
                 ? log.requests
                 : log.answers)
                << text;
        }
    }
    return log;
}

// Both logs mask a password, each its own way; everything else must be equal.
QString WithoutPassword(QString text) {
    static const QRegularExpression value(QStringLiteral("password=\"[^\"]*\""));
    return text.replace(value, QStringLiteral("password=\"\""));
}

QString Text(const std::string& bytes) { return QString::fromUtf8(bytes); }

}  // namespace

class KyrRecordServeTest : public QObject {
    Q_OBJECT
  private slots:
    void recordedSessionIsExactAndServedBackTheSame();
    void recordClosesTheClientWhenTheDeviceRefuses();
};

void KyrRecordServeTest::recordedSessionIsExactAndServedBackTheSame() {
    QTemporaryDir dir;
    const QString transcript = dir.filePath(QStringLiteral("session.jsonl"));
    const QString simLog = dir.filePath(QStringLiteral("sim.jsonl"));

    // console -> kyr record -> kyr-sim
    SimProcess sim;
    QVERIFY(sim.start({kSimFlags, kPassword, QStringLiteral("--log"), simLog}));
    KyrProcess record;
    QVERIFY(record.start({QStringLiteral("record"), QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:0"), QStringLiteral("--to"),
                          QStringLiteral("127.0.0.1:%1").arg(sim.port()), QStringLiteral("--out"),
                          transcript}));
    Seen live;
    {
        ConsoleDriver console(EightServices());
        QVERIFY(console.connectTo(record.port()));
        live = RunSession(console);
    }
    QCOMPARE(live.tx.size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(ReadSimLog(simLog).answers.size(), 10, kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(record.out().count(QStringLiteral(" conn 1 ")) == 10, kPatience);
    QCOMPARE(record.terminate(), 0);
    QCOMPARE(record.err(), QString());

    const kyr::TranscriptReadResult read = kyr::ReadTranscriptFile(transcript.toStdString());
    QVERIFY2(read.ok, read.error.Text().c_str());
    QCOMPARE(read.transcript.header.device, QStringLiteral("127.0.0.1:%1").arg(sim.port()).toStdString());
    const std::vector<kyr::Exchange> exchanges = kyr::ExchangesOf(read.transcript.records);
    QCOMPARE(exchanges.size(), std::size_t{10});

    // The recorded requests are what the TX pane showed (the same mask), and
    // what the simulator took in; the answers are what it sent.
    QCOMPARE(Text(exchanges[0].request), live.tx[0]);
    QCOMPARE(Text(exchanges[8].request), live.tx[1]);
    QCOMPARE(Text(exchanges[9].request), live.tx[2]);
    QVERIFY(live.tx[0].contains(QStringLiteral("password=\"**************\"")));
    const SimLog log = ReadSimLog(simLog);
    QCOMPARE(log.requests.size(), 10);
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        const int n = static_cast<int>(i);
        QCOMPARE(WithoutPassword(Text(exchanges[i].request)), WithoutPassword(log.requests[n]));
        QCOMPARE(Text(exchanges[i].AnswerBytes()), log.answers[n]);
    }
    // The password is nowhere in the recorded copy, in clear or escaped.
    for (const kyr::Record& r : read.transcript.records) {
        QVERIFY(r.data.find("Se&lt;r") == std::string::npos);
        QVERIFY(r.data.find("t7") == std::string::npos);
    }
    QVERIFY(read.transcript.records.front().event == "connect");
    QVERIFY(read.transcript.records.back().event == "closed");

    // kyr show prints them.
    const auto shown = runKyr({QStringLiteral("show"), transcript});
    QCOMPARE(shown.exitCode, 0);
    const auto txRecords = std::count_if(read.transcript.records.begin(), read.transcript.records.end(),
                                         [](const kyr::Record& r) { return r.dir == kyr::Direction::Tx; });
    QCOMPARE(shown.out.count(QStringLiteral("  tx  ")), static_cast<qsizetype>(txRecords));
    QVERIFY(shown.out.contains(QStringLiteral("request G1000 add/login")));
    QCOMPARE(shown.out.count(QStringLiteral("request G1002 add/groom")), 8);
    QCOMPARE(shown.out.count(QStringLiteral("response G1002")), 8);
    QVERIFY(shown.out.contains(QStringLiteral("password=\"**************\"")));
    QVERIFY(shown.out.contains(QStringLiteral("| Content-Type: text/xml\\r\\n")));

    // kyr serve plays the device: the console sees the same answers and session.
    KyrProcess serve;
    QVERIFY(serve.start({QStringLiteral("serve"), transcript, QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:0")}));
    Seen served;
    {
        ConsoleDriver console(EightServices());
        QVERIFY(console.connectTo(serve.port()));
        served = RunSession(console);
    }
    QCOMPARE(served.rx, live.rx);
    QCOMPARE(served.sessionId, live.sessionId);
    QCOMPARE(served.managerId, live.managerId);
    QCOMPARE(serve.out().count(QStringLiteral(": recorded exchange ")), 10);
    QVERIFY(!serve.out().contains(QStringLiteral("not in transcript")));
    QCOMPARE(serve.terminate(), 0);
    QVERIFY(sim.isHealthy());
}

void KyrRecordServeTest::recordClosesTheClientWhenTheDeviceRefuses() {
    QTemporaryDir dir;
    const QString transcript = dir.filePath(QStringLiteral("refused.jsonl"));
    // A port nothing listens on: take one, then free it.
    quint16 closedPort = 0;
    {
        SimProcess probe;
        QVERIFY(probe.start());
        closedPort = probe.port();
    }
    KyrProcess record;
    QVERIFY(record.start({QStringLiteral("record"), QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:0"), QStringLiteral("--to"),
                          QStringLiteral("127.0.0.1:%1").arg(closedPort), QStringLiteral("--out"),
                          transcript}));
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), record.port());
    QVERIFY(client.waitForConnected(kPatience));
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, kPatience);
    QCOMPARE(record.terminate(), 0);
    const kyr::TranscriptReadResult read = kyr::ReadTranscriptFile(transcript.toStdString());
    QVERIFY(read.ok);
    QCOMPARE(read.transcript.records.size(), std::size_t{3});
    QCOMPARE(read.transcript.records[0].event, std::string("connect"));
    QCOMPARE(read.transcript.records[1].event, std::string("error: Connection refused"));
    QCOMPARE(read.transcript.records[2].event, std::string("closed"));
}

QTEST_MAIN(KyrRecordServeTest)
#include "kyr_record_serve_test.moc"
