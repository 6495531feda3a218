#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

#include "kyr_run_process.h"
#include "kyr_version.h"
#include "loopback_peer.h"
#include "refused_port.h"
#include "sim_process.h"
#include "transcript/transcript_reader.h"

using kyr::sim::test::kPatience;
using kyr::sim::test::SimProcess;
using kyr::test::KyrRun;
using kyr::test::PlanFolder;
using kyr::test::RunKyr;

namespace {

// Login, a three-row sweep each way, the four mux buttons and logout, with
// expectations on the answers along the way.
const QByteArray kSessionPlan =
    "# a whole session\n"
    "login\n"
    "expect status ok\n"
    "expect xpath /response/session/@sid\n"
    "splice all-in 1>8 2>7 3>6\n"
    "expect id G1002\n"
    "splice all-out 1>8 2>7 3>6\n"
    "expect xpath /response/@status = ok\n"
    "mux 1\n"
    "mux 2\n"
    "mux 3\n"
    "mux 4\n"
    "expect id G1099\n"
    "logout\n"
    "expect status ok\n";
constexpr int kSessionSteps = 14;

QString Address(quint16 port) {
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

QString FirstFailure(const KyrRun& run) {
    for (const QString& line : run.lines()) {
        if (line.contains(QStringLiteral(": FAILED: "))) {
            return line;
        }
    }
    return {};
}

}  // namespace

class KyrRunSimTest : public QObject {
    Q_OBJECT
  private slots:
    void aWholeSessionPasses();
    void faultsFailAtTheirStep_data();
    void faultsFailAtTheirStep();
    void aBadPlanExitsTwoBeforeAnythingIsSent();
    void badUseExitsTwo();
    void anUnreachableDeviceExitsTwo();
    void garbageAnswersFailTheStep();
    void eightDevicesGiveEightTestsuites();
    void theTranscriptNeverHoldsThePassword();
    void aReconnectAndARawRequestFromAFile();
    void aSlowAnswerFailsWithin();
    void aSecondCopyOfAnAnswerIsNotTakenForTheNext();
    void quietPrintsOnlyFailuresAndTheSummary();
};

void KyrRunSimTest::aWholeSessionPasses() {
    SimProcess sim;
    QVERIFY(sim.start());
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("session.plan"), kSessionPlan);
    const QString ini = folder.write(QStringLiteral("TestApp.ini"), kyr::test::EightServicesIni());
    const KyrRun run = RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"),
                               Address(sim.port()), QStringLiteral("--settings"), ini});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.lines();
    QCOMPARE(lines.size(), kSessionSteps + 1);
    QVERIFY2(lines[0].startsWith(QStringLiteral("line 2: login: ok (")), qPrintable(lines[0]));
    QVERIFY2(lines[3].startsWith(QStringLiteral("line 5: splice all-in 1>8 2>7 3>6: ok (")),
             qPrintable(lines[3]));
    QCOMPARE(lines.last(), QStringLiteral("14 passed, 0 failed"));
    QCOMPARE(run.heading(),
             QStringList{plan + QStringLiteral(": 14 steps on 1 device, settings ") + ini});
    // The simulator takes the empty password; the user is told it is empty.
    QCOMPARE(run.err, QStringLiteral("kyr run: warning: KYR_PASSWORD is not set, so the plan logs "
                                     "in with an empty password\n"));

    // The rows in order, each onto its own destination, then back.
    for (const char* change :
         {"splice 1/1i/000C/102 -> 1/8o/0008/8", "splice 1/2i/000C/102 -> 1/7o/0008/7",
          "splice 1/3i/000C/102 -> 1/6o/0008/6", "splice 1/8i/000C/102 -> 1/8o/0008/8",
          "splice 1/7i/000C/102 -> 1/7o/0008/7", "splice 1/6i/000C/102 -> 1/6o/0008/6",
          "mux 0000 on 1/6o: active", "mux 0000 on 1/6o: standby", "logout: session "}) {
        QVERIFY2(!sim.waitForLine(QString::fromLatin1(change)).isEmpty(), change);
    }
    QVERIFY(sim.isHealthy());
}

void KyrRunSimTest::faultsFailAtTheirStep_data() {
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("simPassword");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("summary");
    // The groom is never answered: the sweep waits out the timeout, the plan stops.
    QTest::newRow("silent groom")
        << QStringList{QStringLiteral("--silent-groom")} << QString()
        << QStringLiteral("line 5: splice all-in 1>8 2>7 3>6: FAILED: no answer within 300 ms (")
        << QStringLiteral("3 passed, 1 failed");
    // Login and two rows are answered, then the device hangs up mid-sweep.
    QTest::newRow("close after 3")
        << QStringList{QStringLiteral("--close-after"), QStringLiteral("3")} << QString()
        << QStringLiteral(
               "line 5: splice all-in 1>8 2>7 3>6: FAILED: the device closed the "
               "connection (")
        << QStringLiteral("3 passed, 1 failed");
    // The simulator expects a password the plan's login does not carry (KYR_PASSWORD
    // unset): the login fails with the device's reason, and every step that needs
    // its session is skipped.
    QTest::newRow("wrong password")
        << QStringList{} << QStringLiteral("secret")
        << QStringLiteral(
               "line 2: login: FAILED: the device refused the login, reason=\"wrong user name "
               "or password\" (")
        << QStringLiteral("0 passed, 3 failed");
}

void KyrRunSimTest::faultsFailAtTheirStep() {
    QFETCH(QStringList, flags);
    QFETCH(QString, simPassword);
    QFETCH(QString, failure);
    QFETCH(QString, summary);
    SimProcess sim;
    QVERIFY(sim.start(flags, simPassword));
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("session.plan"), kSessionPlan);
    const KyrRun run =
        RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"), Address(sim.port()),
                QStringLiteral("--timeout"), QStringLiteral("300")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(FirstFailure(run).startsWith(failure), qPrintable(run.out));
    QCOMPARE(run.lines().last(), summary);
    QVERIFY(sim.isHealthy());
}

void KyrRunSimTest::aBadPlanExitsTwoBeforeAnythingIsSent() {
    kyr::test::LoopbackPeer peer;
    PlanFolder folder;
    const QString missing = folder.path(QStringLiteral("nowhere.xml"));
    const QList<QPair<QByteArray, QString>> cases = {
        {"login\nsplice all-in 1>9\n",
         QStringLiteral(":2: unknown service '9' in splice row '1>9' (services are 1 to 8 or their "
                        "names)")},
        {"login\nexpect status ok\ndance\n", QStringLiteral(":3: unknown step 'dance'")},
        {"expect id G1000\nlogin\n",
         QStringLiteral(":1: expect before any step that sends a request")},
        {"login\nsend " + missing.toUtf8() + "\n",
         QStringLiteral(":2: cannot read ") + missing + QStringLiteral(": No such file")},
    };
    for (const auto& [text, message] : cases) {
        const QString plan = folder.write(QStringLiteral("bad.plan"), text);
        const KyrRun run =
            RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"), Address(peer.port())});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith(plan + message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }
    const KyrRun noPlan = RunKyr({QStringLiteral("run"), folder.path(QStringLiteral("none.plan")),
                                  QStringLiteral("--to"), Address(peer.port())});
    QCOMPARE(noPlan.exitCode, 2);
    QVERIFY2(noPlan.err.contains(QStringLiteral("cannot read")), qPrintable(noPlan.err));
    // Every run has ended; a connection would be waiting in the listen queue.
    QTest::qWait(50);
    QVERIFY(!peer.hasClient());
    QVERIFY(peer.received().isEmpty());
}

void KyrRunSimTest::badUseExitsTwo() {
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("p.plan"), "login\n");
    const QString devices = folder.write(QStringLiteral("devices.txt"), "a 127.0.0.1:9\nb\n");
    const QString to = QStringLiteral("--to");
    const QString here = QStringLiteral("127.0.0.1:9");
    const QList<QPair<QStringList, QString>> cases = {
        {{}, QStringLiteral("kyr run: give one plan file (kyr run PLAN --to HOST:PORT)")},
        {{plan}, QStringLiteral("kyr run: name a device with --to HOST:PORT or --devices FILE")},
        {{plan, to, QStringLiteral("127.0.0.1")},
         QStringLiteral("kyr run: --to takes HOST:PORT, not '127.0.0.1'")},
        {{plan, to, here, to, here},
         QStringLiteral("kyr run: the device '127.0.0.1:9' is named twice")},
        {{plan, QStringLiteral("--devices"), devices},
         devices + QStringLiteral(":2: a device line is NAME HOST:PORT [FIRMWARE]")},
        {{plan, to, here, QStringLiteral("--jobs"), QStringLiteral("0")},
         QStringLiteral("kyr run: --jobs takes a number from 1 up")},
        {{plan, to, here, QStringLiteral("--timeout"), QStringLiteral("soon")},
         QStringLiteral("kyr run: --timeout takes milliseconds from 1 up")},
        {{plan, to, here, QStringLiteral("--firmware"), QStringLiteral("V 9")},
         QStringLiteral("kyr run: unknown firmware 'V 9' (0 to 5, or a caption like 'V 5.0')")},
        {{plan, to, here, to, QStringLiteral("127.0.0.1:10"), QStringLiteral("--out"),
          folder.path(QStringLiteral("t.jsonl"))},
         QStringLiteral("kyr run: --out writes one device's transcript; use --out-dir DIR")},
        {{plan, to, here, QStringLiteral("--password"), QStringLiteral("x")},
         QStringLiteral("kyr run: the password is never given on the command line: set "
                        "KYR_PASSWORD")},
        {{plan, to, here, QStringLiteral("--settings"), folder.path(QStringLiteral("none.ini"))},
         QStringLiteral("kyr run: cannot read ") + folder.path(QStringLiteral("none.ini")) +
             QStringLiteral(": no such file")},
    };
    for (const auto& [arguments, message] : cases) {
        const KyrRun run = RunKyr(QStringList{QStringLiteral("run")} + arguments);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err.trimmed(), message);
        QVERIFY(run.out.isEmpty());
    }
}

void KyrRunSimTest::anUnreachableDeviceExitsTwo() {
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("p.plan"), "login\n");
    const quint16 port = kyr::test::RefusedPort();
    const KyrRun run = RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"), Address(port)});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(
        run.lines().value(0),
        QStringLiteral("FAILED: cannot connect to 127.0.0.1:%1: Connection refused").arg(port));
    QCOMPARE(run.lines().last(), QStringLiteral("0 passed, 1 failed"));
}

void KyrRunSimTest::garbageAnswersFailTheStep() {
    kyr::test::LoopbackPeer peer;
    peer.setResponder([&peer](const QByteArray&) { peer.send("<response id=\"G1000\"/>\r\n"); });
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("p.plan"), "login\nlogout\n");
    const QString junit = folder.path(QStringLiteral("report.xml"));
    const KyrRun run = RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"),
                               Address(peer.port()), QStringLiteral("--junit"), junit});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lines().value(0).section(QStringLiteral(" ("), 0, 0),
             QStringLiteral("line 1: login: FAILED: the answer is not HTTP"));
    QCOMPARE(run.lines().value(1), QStringLiteral("line 2: logout: not run"));

    // The report carries the reason and the answer's first bytes.
    QFile file(junit);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString message, text;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QStringLiteral("failure")) {
            message = xml.attributes().value(QStringLiteral("message")).toString();
            text = xml.readElementText();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(message, QStringLiteral("the answer is not HTTP"));
    QCOMPARE(text, QStringLiteral("<response id=\"G1000\"/>\n"));  // XML reads CRLF as LF
}

void KyrRunSimTest::eightDevicesGiveEightTestsuites() {
    std::vector<std::unique_ptr<SimProcess>> sims;
    QByteArray devices = "# the lab rack\n";
    for (int i = 1; i <= 8; ++i) {
        sims.push_back(std::make_unique<SimProcess>());
        QVERIFY(sims.back()->start());
        devices += "rx-" + QByteArray::number(i) + " " + Address(sims.back()->port()).toLatin1() +
                   (i == 8 ? " V 3.3 Build 9" : "") + "\n";
    }
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("session.plan"), kSessionPlan);
    const QString list = folder.write(QStringLiteral("devices.txt"), devices);
    const QString junit = folder.path(QStringLiteral("report.xml"));
    const QString transcripts = folder.path(QStringLiteral("transcripts"));
    const KyrRun run =
        RunKyr({QStringLiteral("run"), plan, QStringLiteral("--devices"), list,
                QStringLiteral("--jobs"), QStringLiteral("8"), QStringLiteral("--junit"), junit,
                QStringLiteral("--out-dir"), transcripts});
    QCOMPARE(run.exitCode, 0);
    // The steps, the total, then one line per device.
    QCOMPARE(run.lines().size(), 8 * kSessionSteps + 1 + 8);
    QCOMPARE(run.lines().value(8 * kSessionSteps), QStringLiteral("112 passed, 0 failed"));
    for (int i = 1; i <= 8; ++i) {
        QVERIFY(run.out.contains(QStringLiteral("[rx-%1] line 2: login: ok (").arg(i)));
        QCOMPARE(run.lines().value(8 * kSessionSteps + i),
                 QStringLiteral("[rx-%1] 14 passed, 0 failed").arg(i));
        QVERIFY(run.heading().contains(
            QStringLiteral("transcript of rx-%1: %2")
                .arg(i)
                .arg(QDir(transcripts).filePath(QStringLiteral("rx-%1.jsonl").arg(i)))));
    }

    // The element and attribute names CI servers read.
    QFile file(junit);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QStringLiteral("testsuites"));
    QCOMPARE(xml.attributes().value(QStringLiteral("tests")), QStringLiteral("112"));
    QCOMPARE(xml.attributes().value(QStringLiteral("failures")), QStringLiteral("0"));
    QStringList suites;
    QSet<QString> names;
    while (xml.readNextStartElement()) {
        QCOMPARE(xml.name(), QStringLiteral("testsuite"));
        const auto suite = xml.attributes();
        suites << suite.value(QStringLiteral("name")).toString();
        for (const char* name : {"tests", "failures", "errors", "skipped", "time", "timestamp"}) {
            QVERIFY2(suite.hasAttribute(QLatin1String(name)), name);
        }
        QCOMPARE(suite.value(QStringLiteral("tests")), QStringLiteral("14"));
        QCOMPARE(suite.value(QStringLiteral("hostname")), QStringLiteral("127.0.0.1"));
        // The device's address, its firmware and the tool, as properties.
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name(), QStringLiteral("properties"));
        QStringList properties;
        while (xml.readNextStartElement()) {
            properties << xml.attributes().value(QStringLiteral("name")).toString() +
                              QLatin1Char('=') +
                              xml.attributes().value(QStringLiteral("value")).toString();
            xml.skipCurrentElement();
        }
        const auto index = static_cast<std::size_t>(suites.size());
        QCOMPARE(
            properties,
            (QStringList{QStringLiteral("address=") + Address(sims[index - 1]->port()),
                         index == 8 ? QStringLiteral("firmware=V 3.3 Build 9")
                                    : QStringLiteral("firmware=V 5.0"),
                         QStringLiteral("tool=kyr ") + QString::fromLatin1(kyr::version::kText)}));
        int cases = 0;
        while (xml.readNextStartElement()) {
            QCOMPARE(xml.name(), QStringLiteral("testcase"));
            const QString name = xml.attributes().value(QStringLiteral("name")).toString();
            QVERIFY2(!names.contains(name), qPrintable(name));  // unique across devices
            names.insert(name);
            QVERIFY(xml.attributes().hasAttribute(QStringLiteral("name")));
            QVERIFY(xml.attributes().hasAttribute(QStringLiteral("classname")));
            QVERIFY(xml.attributes().hasAttribute(QStringLiteral("time")));
            ++cases;
            xml.skipCurrentElement();  // a passed case has no children
        }
        QCOMPARE(cases, kSessionSteps);
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(suites,
             (QStringList{QStringLiteral("rx-1"), QStringLiteral("rx-2"), QStringLiteral("rx-3"),
                          QStringLiteral("rx-4"), QStringLiteral("rx-5"), QStringLiteral("rx-6"),
                          QStringLiteral("rx-7"), QStringLiteral("rx-8")}));
    for (std::size_t i = 0; i < sims.size(); ++i) {
        QVERIFY(!sims[i]->waitForLine(QStringLiteral("logout: session ")).isEmpty());
        QVERIFY(sims[i]->isHealthy());
        // Each device's own transcript, named after it.
        const auto read = kyr::ReadTranscriptFile(
            QDir(transcripts).filePath(QStringLiteral("rx-%1.jsonl").arg(i + 1)).toStdString());
        QVERIFY2(read.ok, read.error.Text().c_str());
        QCOMPARE(read.transcript.header.device, Address(sims[i]->port()).toStdString());
    }
}

void KyrRunSimTest::aSlowAnswerFailsWithin() {
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--delay"), QStringLiteral("300")}));
    PlanFolder folder;
    const QString plan =
        folder.write(QStringLiteral("p.plan"), "login\nexpect within 100ms\nexpect status ok\n");
    const KyrRun run =
        RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"), Address(sim.port())});
    QCOMPARE(run.exitCode, 1);
    // At least the 300 ms the simulator waits, whatever else the machine does.
    static const QRegularExpression took(QStringLiteral(
        "^line 2: expect within 100ms: FAILED: the answer took (\\d+)\\.\\d ms, over "
        "100 ms \\("));
    const auto match = took.match(run.lines().value(1));
    QVERIFY2(match.hasMatch(), qPrintable(run.out));
    QVERIFY(match.captured(1).toInt() >= 300);
    QCOMPARE(run.lines().last(), QStringLiteral("2 passed, 1 failed"));
}

void KyrRunSimTest::theTranscriptNeverHoldsThePassword() {
    SimProcess sim;
    QVERIFY(sim.start({}, QStringLiteral("s3cret-Pw")));
    PlanFolder folder;
    const QString plan =
        folder.write(QStringLiteral("p.plan"), "login\nexpect status ok\nlogout\n");
    const QString out = folder.path(QStringLiteral("session.jsonl"));
    const QString password = QStringLiteral("s3cret-Pw");
    const KyrRun run = RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"),
                               Address(sim.port()), QStringLiteral("--out"), out},
                              &password);
    QCOMPARE(run.exitCode, 0);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains("s3cret"));
    QVERIFY(!bytes.contains(QByteArray("s3cret").toBase64().left(6)));

    const auto read = kyr::ParseTranscriptText(bytes.toStdString(), out.toStdString());
    QVERIFY(read.ok);
    QCOMPARE(read.transcript.header.device, Address(sim.port()).toStdString());
    std::string sent, received;
    for (const kyr::Record& record : read.transcript.records) {
        (record.dir == kyr::Direction::Tx ? sent : received) += record.data;
    }
    QVERIFY(sent.find("password=\"*********\"") != std::string::npos);
    QVERIFY(sent.find("<request id=\"G1004\"") != std::string::npos);
    QVERIFY(received.find("session sid=") != std::string::npos);
    QCOMPARE(read.transcript.records.front().event, std::string("connect"));
    QCOMPARE(read.transcript.records.back().event, std::string("closed"));
}

void KyrRunSimTest::aReconnectAndARawRequestFromAFile() {
    SimProcess sim;
    QVERIFY(sim.start());
    PlanFolder folder;
    // A logout body of the operator's own, sent as it is: the simulator
    // answers an unknown session with an error.
    folder.write(QStringLiteral("own-logout.xml"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                 "<request id=\"G1004\" origin=\"gui\" destination=\"device\" command=\"remove\""
                 " category=\"login\" protocol-version=\"5.0\" platform-name=\"KYR-1000\">\r\n"
                 "  <session sid=\"no-such-session\" />\r\n</request>\r\n");
    const QString plan = folder.write(QStringLiteral("p.plan"),
                                      "login\n"
                                      "close\n"
                                      "wait 20\n"
                                      "connect\n"
                                      "send own-logout.xml\n"
                                      "expect id G1004\n"
                                      "expect status error\n"
                                      "expect xpath /response/@reason\n"
                                      "login\n"
                                      "expect within 2000ms\n");
    const KyrRun run =
        RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"), Address(sim.port())});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines().last(), QStringLiteral("10 passed, 0 failed"));
    // Two connections, one after the other.
    QVERIFY(!sim.waitForLine(QStringLiteral("connection from")).isEmpty());
    QVERIFY(!sim.waitForLine(QStringLiteral("closed")).isEmpty());
    QVERIFY(!sim.waitForLine(QStringLiteral("connection from")).isEmpty());
    QVERIFY(!sim.waitForLine(QStringLiteral("login Admin: session ")).isEmpty());
}

void KyrRunSimTest::quietPrintsOnlyFailuresAndTheSummary() {
    SimProcess sim;
    QVERIFY(sim.start({}, QStringLiteral("secret")));
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("session.plan"), kSessionPlan);
    const KyrRun run = RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"),
                               Address(sim.port()), QStringLiteral("--quiet")});
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = run.lines();
    QCOMPARE(lines.size(), 5);
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(lines[i].contains(QStringLiteral(": FAILED: ")), qPrintable(lines[i]));
    }
    QCOMPARE(lines[3], QStringLiteral("11 skipped"));
    QCOMPARE(lines.last(), QStringLiteral("0 passed, 3 failed"));
    QVERIFY(run.heading().isEmpty());
}

void KyrRunSimTest::aSecondCopyOfAnAnswerIsNotTakenForTheNext() {
    // Every answer comes twice; the copy arrives before the next request and
    // is dropped, so each expectation still sees its own step's answer.
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--pair")}));
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("session.plan"), kSessionPlan);
    const KyrRun run =
        RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"), Address(sim.port())});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines().last(), QStringLiteral("14 passed, 0 failed"));
}

QTEST_GUILESS_MAIN(KyrRunSimTest)
#include "kyr_run_sim_test.moc"
