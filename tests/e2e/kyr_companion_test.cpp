#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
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

QString Text(const std::string& bytes) {
    return QString::fromUtf8(bytes);
}

}  // namespace

class KyrCompanionTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void theTranscriptHoldsEveryByteWithThePasswordMasked();
    void showPrintsTheSession();
    void serveAnswersTheConsoleAsTheSimulatorDid();
    void resendToAFreshSimulatorIsTheSame();
    void resendAndDiffReportTheChangedExchanges();
    void recordClosesTheClientWhenTheDeviceRefuses();

  private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QStringList resendTo(quint16 port) const {
        return {QStringLiteral("resend"), m_transcript, QStringLiteral("--to"),
                QStringLiteral("127.0.0.1:%1").arg(port)};
    }

    QTemporaryDir m_dir;
    QString m_transcript;
    QString m_simLog;
    QStringList m_recordLines;
    quint16 m_simPort = 0;
    Seen m_live;
    kyr::Transcript m_read;
    std::vector<kyr::Exchange> m_exchanges;
};

// console -> kyr record -> kyr-sim, once for every test.
void KyrCompanionTest::initTestCase() {
    m_transcript = file(QStringLiteral("session.jsonl"));
    m_simLog = file(QStringLiteral("sim.jsonl"));
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--log"), m_simLog}, kPassword));
    m_simPort = sim.port();
    KyrProcess record;
    QVERIFY(record.start({QStringLiteral("record"), QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:0"), QStringLiteral("--to"),
                          QStringLiteral("127.0.0.1:%1").arg(sim.port()), QStringLiteral("--out"),
                          m_transcript}));
    {
        ConsoleDriver console(kyr::test::EightDistinctServices());
        QVERIFY(console.connectTo(record.port()));
        m_live = RunSession(console);
    }
    QCOMPARE(m_live.tx.size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(ReadSimLog(m_simLog).answers.size(), 10, kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(record.out().count(QStringLiteral(" conn 1 ")) == 10, kPatience);
    m_recordLines = record.out().trimmed().split(u'\n');
    // Closing the console makes kyr record's link to the device close too; its
    // note of that may or may not be printed before the output is taken here.
    m_recordLines.removeIf([](const QString& l) {
        return l.endsWith(QStringLiteral("conn 1: the device closed the connection"));
    });
    QCOMPARE(record.terminate(), 0);
    QCOMPARE(record.err(), QString());
    QVERIFY(sim.isHealthy());

    kyr::TranscriptReadResult read = kyr::ReadTranscriptFile(m_transcript.toStdString());
    QVERIFY2(read.ok, read.error.Text().c_str());
    m_read = std::move(read.transcript);
    m_exchanges = kyr::ExchangesOf(m_read.records);
}

void KyrCompanionTest::theTranscriptHoldsEveryByteWithThePasswordMasked() {
    QCOMPARE(m_read.header.device, QStringLiteral("127.0.0.1:%1").arg(m_simPort).toStdString());
    QCOMPARE(m_exchanges.size(), std::size_t{10});
    // The recorded requests are what the TX pane showed (the same mask), and
    // what the simulator took in; the answers are what it sent.
    QCOMPARE(Text(m_exchanges[0].request), m_live.tx[0]);
    QCOMPARE(Text(m_exchanges[8].request), m_live.tx[1]);
    QCOMPARE(Text(m_exchanges[9].request), m_live.tx[2]);
    QVERIFY(m_live.tx[0].contains(QStringLiteral("password=\"**************\"")));
    const SimLog log = ReadSimLog(m_simLog);
    QCOMPARE(log.requests.size(), 10);
    for (std::size_t i = 0; i < m_exchanges.size(); ++i) {
        const int n = static_cast<int>(i);
        QCOMPARE(WithoutPassword(Text(m_exchanges[i].request)), WithoutPassword(log.requests[n]));
        QCOMPARE(Text(m_exchanges[i].AnswerBytes()), log.answers[n]);
    }
    // The password is nowhere in the recorded copy, in clear or escaped.
    for (const kyr::Record& r : m_read.records) {
        QVERIFY(r.data.find("Se&lt;r") == std::string::npos);
        QVERIFY(r.data.find("t7") == std::string::npos);
    }
    // kyr record's own lines: one per exchange, with the bytes each way.
    QCOMPARE(m_recordLines.size(), 11);
    static const QRegularExpression listening(
        QStringLiteral(R"(^kyr record listening on 127\.0\.0\.1:[1-9]\d*$)"));
    QVERIFY(listening.match(m_recordLines[0]).hasMatch());
    static const QRegularExpression line(QStringLiteral(
        R"(^\d\d:\d\d:\d\d\.\d{3} conn 1 (G\d+ [a-z]+/[a-z]+) tx (\d+) B rx (\d+) B answer \d+\.\d{3} ms$)"));
    for (std::size_t i = 0; i < m_exchanges.size(); ++i) {
        const auto m = line.match(m_recordLines[static_cast<qsizetype>(i) + 1]);
        QVERIFY2(m.hasMatch(), qPrintable(m_recordLines[static_cast<qsizetype>(i) + 1]));
        QCOMPARE(m.captured(1), i == 0   ? QStringLiteral("G1000 add/login")
                                : i == 9 ? QStringLiteral("G1099 update/config")
                                         : QStringLiteral("G1002 add/groom"));
        QCOMPARE(m.captured(2).toULongLong(), m_exchanges[i].request.size());
        QCOMPARE(m.captured(3).toULongLong(), m_exchanges[i].AnswerSize());
    }
    QCOMPARE(m_read.records.front().event, std::string("connect"));
    QCOMPARE(m_read.records.back().event, std::string("closed"));
}

void KyrCompanionTest::showPrintsTheSession() {
    const auto shown = runKyr({QStringLiteral("show"), m_transcript});
    QCOMPARE(shown.exitCode, 0);
    const auto txRecords =
        std::count_if(m_read.records.begin(), m_read.records.end(),
                      [](const kyr::Record& r) { return r.dir == kyr::Direction::Tx; });
    QCOMPARE(shown.out.count(QStringLiteral("  tx  ")), static_cast<qsizetype>(txRecords));
    QVERIFY(shown.out.contains(QStringLiteral("request G1000 add/login")));
    QCOMPARE(shown.out.count(QStringLiteral("request G1002 add/groom")), 8);
    QCOMPARE(shown.out.count(QStringLiteral("response G1002")), 8);
    QVERIFY(shown.out.contains(QStringLiteral("password=\"**************\"")));
    QVERIFY(shown.out.contains(QStringLiteral("| Content-Type: text/xml\\r\\n")));
}

void KyrCompanionTest::serveAnswersTheConsoleAsTheSimulatorDid() {
    KyrProcess serve;
    QVERIFY(serve.start({QStringLiteral("serve"), m_transcript, QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:0")}));
    Seen served;
    {
        ConsoleDriver console(kyr::test::EightDistinctServices());
        QVERIFY(console.connectTo(serve.port()));
        served = RunSession(console);
    }
    QCOMPARE(served.rx, m_live.rx);
    QCOMPARE(served.sessionId, m_live.sessionId);
    QCOMPARE(served.managerId, m_live.managerId);
    // The lines are printed by a thread of their own: all are out once serve has ended.
    QCOMPARE(serve.terminate(), 0);
    QCOMPARE(serve.out().count(QStringLiteral(": recorded exchange ")), 10);
    QVERIFY(!serve.out().contains(QStringLiteral("not in transcript")));
}

QProcessEnvironment WithPassword() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KYR_PASSWORD"), kPassword);
    return env;
}

void KyrCompanionTest::resendToAFreshSimulatorIsTheSame() {
    SimProcess fresh;
    QVERIFY(fresh.start({}, kPassword));
    const QString resent = file(QStringLiteral("resent.jsonl"));
    const auto run = runKyr(resendTo(fresh.port()) + QStringList{QStringLiteral("--out"), resent},
                            WithPassword());
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QCOMPARE(run.out.count(QStringLiteral(": same\n")), 10);
    QVERIFY(run.out.endsWith(QStringLiteral("10 exchanges: 10 same, 0 different\n")));
    // A new session was opened and used: the splices took effect.
    const QString login = fresh.waitForLine(QStringLiteral("login Admin: session "));
    QVERIFY(!login.isEmpty());
    QVERIFY(!login.contains(QString::fromStdString(m_live.sessionId)));
    QVERIFY(!fresh.waitForLine(QStringLiteral("splice 1/8i/000C/102 -> 1/1o/0008/1")).isEmpty());

    // The new session, recorded, compares the same, and keeps the password masked.
    const auto diff = runKyr({QStringLiteral("diff"), m_transcript, resent});
    QVERIFY2(diff.exitCode == 0, qPrintable(diff.out + diff.err));
    QVERIFY(diff.out.endsWith(
        QStringLiteral("10 exchanges: 10 same, 0 different, 0 only in A, 0 only in B\n")));
    const kyr::TranscriptReadResult read = kyr::ReadTranscriptFile(resent.toStdString());
    QVERIFY(read.ok);
    bool sawMask = false;
    for (const kyr::Record& r : read.transcript.records) {
        QVERIFY(r.data.find("t7") == std::string::npos);
        sawMask = sawMask || r.data.find("password=\"**************\"") != std::string::npos;
    }
    QVERIFY(sawMask);

    // Without the password in the environment nothing is sent.
    QProcessEnvironment none = QProcessEnvironment::systemEnvironment();
    none.remove(QStringLiteral("KYR_PASSWORD"));
    const auto refused = runKyr(resendTo(fresh.port()), none);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY(refused.err.contains(QStringLiteral("KYR_PASSWORD")));
    QVERIFY(fresh.isHealthy());
}

void KyrCompanionTest::resendAndDiffReportTheChangedExchanges() {
    // Groom requests take effect but are never answered: exchanges 2 to 9.
    SimProcess faulty;
    QVERIFY(faulty.start({QStringLiteral("--silent-groom")}, kPassword));
    const QString resent = file(QStringLiteral("faulty.jsonl"));
    const auto run = runKyr(
        resendTo(faulty.port()) + QStringList{QStringLiteral("--timeout"), QStringLiteral("1000"),
                                              QStringLiteral("--out"), resent},
        WithPassword());
    QCOMPARE(run.exitCode, 1);
    QStringList expected{QStringLiteral("resending %1 (its one segment) to 127.0.0.1:%2")
                             .arg(m_transcript)
                             .arg(faulty.port()),
                         QStringLiteral("exchange 1 G1000 add/login: same")};
    for (int n = 2; n <= 9; ++n) {
        expected << QStringLiteral(
                        "exchange %1 G1002 add/groom: different: no whole answer "
                        "within 1000 ms")
                        .arg(n);
    }
    expected << QStringLiteral("exchange 10 G1099 update/config: same")
             << QStringLiteral("10 exchanges: 2 same, 8 different");
    QCOMPARE(run.out.trimmed().split(u'\n'), expected);

    const QString html = file(QStringLiteral("report.html"));
    const auto diff =
        runKyr({QStringLiteral("diff"), m_transcript, resent, QStringLiteral("--html"), html});
    QCOMPARE(diff.exitCode, 1);
    const QStringList lines = diff.out.trimmed().split(u'\n');
    QCOMPARE(lines.mid(0, 3),
             (QStringList{QStringLiteral("A: %1 (its one segment)").arg(m_transcript),
                          QStringLiteral("B: %1 (its one segment)").arg(resent),
                          QStringLiteral("exchange 1 G1000 add/login: same")}));
    for (int n = 2; n <= 9; ++n) {
        QVERIFY(lines.contains(QStringLiteral("exchange %1 G1002 add/groom: different").arg(n)));
    }
    QCOMPARE(lines.count(QStringLiteral("  answer: 1 message(s) -> 0")), 8);
    QVERIFY(lines.contains(QStringLiteral("exchange 10 G1099 update/config: same")));
    QCOMPARE(lines.last(),
             QStringLiteral("10 exchanges: 2 same, 8 different, 0 only in A, 0 only in B"));
    QFile report(html);
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(report.readAll());
    QCOMPARE(page.count(QStringLiteral("<tr class=\"different\">")), 8);
    // The summary first; the two exchanges the same are folded.
    QVERIFY(page.indexOf(QStringLiteral("<th>different</th><td>8</td>")) <
            page.indexOf(QStringLiteral("<table class=\"exchanges\">")));
    QCOMPARE(page.count(QStringLiteral("<details><summary>exchange")), 2);
    QVERIFY(page.endsWith(QStringLiteral("</html>\n")));
}

void KyrCompanionTest::recordClosesTheClientWhenTheDeviceRefuses() {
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

QTEST_MAIN(KyrCompanionTest)
#include "kyr_companion_test.moc"
