#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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

QString Address(quint16 port) {
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// The JUnit file's cases as "name: outcome" (passed, failure, error, skipped);
// empty with `error` set when it does not parse.
QStringList CasesOf(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return {};
    }
    QXmlStreamReader xml(&file);
    QStringList cases;
    QString name;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("testcase")) {
            name = xml.attributes().value(QStringLiteral("name")).toString();
            cases << name + QStringLiteral(": passed");
        } else if (token == QXmlStreamReader::StartElement &&
                   (xml.name() == QStringLiteral("failure") ||
                    xml.name() == QStringLiteral("error") ||
                    xml.name() == QStringLiteral("skipped"))) {
            cases.last() = name + QStringLiteral(": ") + xml.name().toString();
        }
    }
    if (xml.hasError()) {
        error = xml.errorString();
        return {};
    }
    return cases;
}

}  // namespace

class KyrRunReportsTest : public QObject {
    Q_OBJECT
  private slots:
    void aStopSignalEndsTheRunWithAReport_data();
    void aStopSignalEndsTheRunWithAReport();
    void aRefusedLoginSkipsTheSessionsSteps();
    void checkListsEveryErrorAndSendsNothing();
    void helpAndVersionAnswerLikeEveryCommand();
    void theConsolesOwnSettingsFileIsReadByDefault();
    void devicesWhoseNamesMapAlikeGetFilesOfTheirOwn();
    void aFullDiskFailsTheRunWithTheFileAndReason();
    void anAnswerOverTheLimitFailsItsStepBeforeItsBodyIsRead();
    void badBytesLeaveTheReportsValidUtf8();
    void anExistingTranscriptIsNeverEmptiedUnasked();
    void severalDevicesExitWithTheWorstStatusInEitherOrder_data();
    void severalDevicesExitWithTheWorstStatusInEitherOrder();
};

void KyrRunReportsTest::aStopSignalEndsTheRunWithAReport_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGINT") << int(SIGINT) << 130 << QStringLiteral("SIGINT");
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143 << QStringLiteral("SIGTERM");
}

// A signal while the plan waits: the wait ends, the session is logged out,
// the JUnit file holds the interrupted step as an <error> and the rest as
// skipped, the summary is printed, and the exit status is the shell's.
void KyrRunReportsTest::aStopSignalEndsTheRunWithAReport() {
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(QString, name);
    SimProcess sim;
    QVERIFY(sim.start());
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("long.plan"),
                                      "login\nexpect status ok\nwait 600000\nmux 1\nlogout\n");
    const QString junit = folder.path(QStringLiteral("report.xml"));
    QProcess kyr;
    kyr.start(kyr::test::KyrProgram(), {QStringLiteral("run"), plan, QStringLiteral("--to"),
                                        Address(sim.port()), QStringLiteral("--junit"), junit});
    QVERIFY(kyr.waitForStarted(kPatience));
    QByteArray out;
    QDeadlineTimer deadline(kPatience);
    while (!out.contains("line 2: expect status ok: ok") && !deadline.hasExpired()) {
        kyr.waitForReadyRead(100);
        out += kyr.readAllStandardOutput();
    }
    QVERIFY2(out.contains("line 2: expect status ok: ok"), out.constData());
    QVERIFY(!sim.waitForLine(QStringLiteral("login Admin: session ")).isEmpty());
    ::kill(static_cast<pid_t>(kyr.processId()), signal);
    QVERIFY(kyr.waitForFinished(kPatience));
    out += kyr.readAllStandardOutput();
    QCOMPARE(kyr.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kyr.exitCode(), status);

    const QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString reason = QStringLiteral("interrupted by ") + name;
    QVERIFY2(lines.contains(QStringLiteral("line 4: mux 1: skipped: ") + reason), out.constData());
    QVERIFY(lines.contains(reason + QStringLiteral(": the session was logged out")));
    QCOMPARE(lines.mid(lines.size() - 3),
             (QStringList{QStringLiteral("1 interrupted"), QStringLiteral("2 skipped"),
                          QStringLiteral("2 passed, 0 failed")}));
    QVERIFY(!sim.waitForLine(QStringLiteral("logout: session ")).isEmpty());

    QString error;
    const QStringList cases = CasesOf(junit, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(cases, (QStringList{QStringLiteral("line 1: login: passed"),
                                 QStringLiteral("line 2: expect status ok: passed"),
                                 QStringLiteral("line 3: wait 600000: error"),
                                 QStringLiteral("line 4: mux 1: skipped"),
                                 QStringLiteral("line 5: logout: skipped")}));
    QVERIFY(sim.isHealthy());
}

// The device refuses the login: the login fails naming the device's reason,
// the steps that need the session are reported skipped and never sent.
void KyrRunReportsTest::aRefusedLoginSkipsTheSessionsSteps() {
    SimProcess sim;
    QVERIFY(sim.start({}, QStringLiteral("right")));
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("p.plan"),
                                      "login\nexpect status ok\nsplice all-in 1>8\nexpect id "
                                      "G1002\nmux 1\n");
    const QString wrong = QStringLiteral("wrong");
    const KyrRun run =
        RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"), Address(sim.port())}, &wrong);
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = run.lines();
    QCOMPARE(lines.size(), 7);
    QVERIFY2(lines[0].startsWith(QStringLiteral("line 1: login: FAILED: the device refused the "
                                                "login, reason=\"wrong user name or password\" (")),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith(QStringLiteral(
                 "line 2: expect status ok: FAILED: the answer's status is \"error\", not \"ok\", "
                 "reason=\"wrong user name or password\" (")),
             qPrintable(lines[1]));
    QCOMPARE(lines[2], QStringLiteral("line 3: splice all-in 1>8: skipped: no session (the login "
                                      "at line 1 was refused)"));
    QCOMPARE(lines[3], QStringLiteral("line 4: expect id G1002: skipped: the step it looks at "
                                      "(line 3) was skipped"));
    QCOMPARE(lines[5], QStringLiteral("3 skipped"));
    QCOMPARE(lines[6], QStringLiteral("0 passed, 2 failed"));
    QVERIFY(run.err.isEmpty());  // KYR_PASSWORD was set
    QVERIFY(!sim.waitForLine(QStringLiteral("login refused for user Admin")).isEmpty());
    QTest::qWait(100);
    QVERIFY(sim.waitForLine(QStringLiteral("splice "), 200).isEmpty());
}

void KyrRunReportsTest::checkListsEveryErrorAndSendsNothing() {
    PlanFolder folder;
    const QString fifo = folder.path(QStringLiteral("fifo"));
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    folder.write(QStringLiteral("big.xml"), QByteArray(200, 'x'));
    const QString plan = folder.write(QStringLiteral("bad.plan"),
                                      "\xEF\xBB\xBFlogin\n"
                                      "dance\n"
                                      "send /dev/zero\n"
                                      "mux 7\n"
                                      "send fifo\n"
                                      "send big.xml\n"
                                      "send nowhere.xml\n");
    const KyrRun run = RunKyr({QStringLiteral("run"), QStringLiteral("--check"), plan,
                               QStringLiteral("--max-request-bytes"), QStringLiteral("100")});
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    const QStringList errors = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(errors.size(), 6);
    QVERIFY2(errors[0].startsWith(plan + QStringLiteral(":2: unknown step 'dance'")),
             qPrintable(run.err));
    QCOMPARE(errors[1], plan + QStringLiteral(":3: cannot read /dev/zero: is not a regular file "
                                              "(a FIFO, a device or a socket is not read)"));
    QCOMPARE(errors[2], plan + QStringLiteral(":4: mux takes a button 1, 2, 3 or 4, not '7'"));
    QCOMPARE(errors[3], plan + QStringLiteral(":5: cannot read ") + fifo +
                            QStringLiteral(": is not a regular file (a FIFO, a device or a "
                                           "socket is not read)"));
    QCOMPARE(errors[4], plan + QStringLiteral(":6: cannot read ") +
                            folder.path(QStringLiteral("big.xml")) +
                            QStringLiteral(": is over the limit of 100 bytes for a request body "
                                           "(--max-request-bytes raises it)"));
    QVERIFY(errors[5].startsWith(plan + QStringLiteral(":7: cannot read ")));

    const QString good = folder.write(QStringLiteral("good.plan"), "login\nlogout\n");
    const KyrRun ok = RunKyr({QStringLiteral("run"), QStringLiteral("--check"), good});
    QCOMPARE(ok.exitCode, 0);
    QVERIFY2(ok.out.startsWith(good + QStringLiteral(": 2 steps, no errors (settings ")),
             qPrintable(ok.out));
}

void KyrRunReportsTest::helpAndVersionAnswerLikeEveryCommand() {
    for (const QString& flag : {QStringLiteral("-h"), QStringLiteral("--help")}) {
        const KyrRun run = RunKyr({QStringLiteral("run"), flag});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith(QStringLiteral("Usage: kyr run ")), qPrintable(run.out));
        QVERIFY(run.out.contains(QStringLiteral("--check")));
    }
    for (const QString& flag : {QStringLiteral("-v"), QStringLiteral("--version")}) {
        const KyrRun run = RunKyr({QStringLiteral("run"), flag});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QStringLiteral("kyr ") + QString::fromLatin1(kyr::version::kText) +
                              QLatin1Char('\n'));
    }
}

// A copy of kyr in a folder of its own, as in an unpacked console, reads the
// TestApp.ini beside it and says so: its services' names are known to the plan.
void KyrRunReportsTest::theConsolesOwnSettingsFileIsReadByDefault() {
    QTemporaryDir unpacked;
    const QString program = unpacked.filePath(QStringLiteral("kyr"));
    QVERIFY(QFile::copy(kyr::test::KyrProgram(), program));
    QFile ini(unpacked.filePath(QStringLiteral("TestApp.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(kyr::test::EightServicesIni().replace("Service 8", "Weather"));
    ini.close();
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("p.plan"), "splice all-in 1>Weather\n");
    QProcess kyr;
    kyr.start(program, {QStringLiteral("run"), QStringLiteral("--check"), plan});
    QVERIFY(kyr.waitForFinished(kPatience));
    const QString out = QString::fromUtf8(kyr.readAllStandardOutput());
    QCOMPARE(kyr.exitCode(), 0);
    QCOMPARE(out, plan + QStringLiteral(": 1 step, no errors (settings ") + ini.fileName() +
                      QStringLiteral(")\n"));
}

// Names that the file system cannot hold as they are map alike ("rack/1",
// "rack_1", "rack:1" are all rack_1): each device still gets a file of its
// own, and the run says which.
void KyrRunReportsTest::devicesWhoseNamesMapAlikeGetFilesOfTheirOwn() {
    SimProcess sim;
    QVERIFY(sim.start());
    PlanFolder folder;
    const QByteArray at = Address(sim.port()).toLatin1();
    const QString devices =
        folder.write(QStringLiteral("devices.txt"), "rack/1 " + at + "\nrack_1 " + at +
                                                        "\nrack:1 " + at + "\nRACK_1 " + at + "\n");
    const QString plan = folder.write(QStringLiteral("p.plan"), "login\nmux 1\nlogout\n");
    const QString dir = folder.path(QStringLiteral("out"));
    const KyrRun run = RunKyr({QStringLiteral("run"), plan, QStringLiteral("--devices"), devices,
                               QStringLiteral("--out-dir"), dir});
    QCOMPARE(run.exitCode, 0);
    const QStringList files = {QStringLiteral("rack_1.jsonl"), QStringLiteral("rack_1-2.jsonl"),
                               QStringLiteral("rack_1-3.jsonl"), QStringLiteral("RACK_1-4.jsonl")};
    const QStringList names = {QStringLiteral("rack/1"), QStringLiteral("rack_1"),
                               QStringLiteral("rack:1"), QStringLiteral("RACK_1")};
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString path = QDir(dir).filePath(files[i]);
        QVERIFY2(run.heading().contains(QStringLiteral("transcript of ") + names[i] +
                                        QStringLiteral(": ") + path),
                 qPrintable(run.out));
        const auto read = kyr::ReadTranscriptFile(path.toStdString());
        QVERIFY2(read.ok, read.error.Text().c_str());
        QCOMPARE(read.transcript.records.front().event, std::string("connect"));
        QCOMPARE(read.transcript.records.back().event, std::string("closed"));
    }
    QCOMPARE(QDir(dir).entryList(QDir::Files).size(), files.size());
}

// Files may not grow past 8 KiB (RLIMIT_FSIZE, SIGXFSZ ignored), as on a disk
// that fills: both the transcript and the JUnit report fail with the file and
// the system's reason, the exit status is 2, and the transcript stays readable
// up to its last whole line.
void KyrRunReportsTest::aFullDiskFailsTheRunWithTheFileAndReason() {
    SimProcess sim;
    QVERIFY(sim.start());
    PlanFolder folder;
    QByteArray text = "login\n";
    for (int i = 0; i < 80; ++i) {  // a report of 161 cases: more than 8 KiB too
        text += "mux 1\nexpect status ok\n";
    }
    const QString plan = folder.write(QStringLiteral("p.plan"), text);
    const QString out = folder.path(QStringLiteral("session.jsonl"));
    const QString junit = folder.path(QStringLiteral("report.xml"));
    const KyrRun run = kyr::test::RunKyrWithFileLimit(
        8, {QStringLiteral("run"), plan, QStringLiteral("--to"), Address(sim.port()),
            QStringLiteral("--out"), out, QStringLiteral("--junit"), junit});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.lines().last(), QStringLiteral("161 passed, 0 failed"));
    QVERIFY2(run.err.contains(QStringLiteral("kyr run: cannot write ") + out +
                              QStringLiteral(": File too large (the transcript holds what came "
                                             "before, up to its last whole line)\n")),
             qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("kyr run: cannot write ") + junit +
                              QStringLiteral(": File too large\n")),
             qPrintable(run.err));
    const auto read = kyr::ReadTranscriptFile(out.toStdString());
    QVERIFY2(read.ok, read.error.Text().c_str());
    QVERIFY(!read.transcript.cutShort);
    QVERIFY(!read.transcript.records.empty());
    QVERIFY(QFileInfo(out).size() <= 8 * 1024);
    QVERIFY(!QFileInfo::exists(junit));
}

// A 200 MB answer is refused on its head: the step fails with the limit and
// the option that raises it, before the body costs memory.
void KyrRunReportsTest::anAnswerOverTheLimitFailsItsStepBeforeItsBodyIsRead() {
    kyr::test::LoopbackPeer peer;
    peer.setResponder([&peer](const QByteArray&) {
        peer.send("HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n<response id=\"G1000\"");
    });
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("p.plan"), "login\nlogout\n");
    const KyrRun run =
        RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"), Address(peer.port())});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lines().value(0).section(QStringLiteral(" ("), 0, 1),
             QStringLiteral("line 1: login: FAILED: the answer's Content-Length 209715200 is over "
                            "the limit of 16777216 bytes (--max-answer-bytes raises it)"));
}

// Answers with NULs and bytes that are not UTF-8 (kyr-sim --bad-bytes): the
// printed lines and the JUnit file hold neither, the bytes show as \xNN.
void KyrRunReportsTest::badBytesLeaveTheReportsValidUtf8() {
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--bad-bytes")}));
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("p.plan"),
                                      "login\nexpect contains no-such-text\nexpect lacks G1000\n");
    const QString junit = folder.path(QStringLiteral("report.xml"));
    QProcess kyr;
    kyr.start(kyr::test::KyrProgram(), {QStringLiteral("run"), plan, QStringLiteral("--to"),
                                        Address(sim.port()), QStringLiteral("--junit"), junit});
    QVERIFY(kyr.waitForFinished(kPatience));
    QCOMPARE(kyr.exitCode(), 1);
    QFile file(junit);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray report = file.readAll();
    const QByteArray out = kyr.readAllStandardOutput();
    for (const QByteArray& bytes : {report, out}) {
        QVERIFY(!bytes.contains('\0'));
        QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);  // valid UTF-8: survives the trip
    }
    QVERIFY2(report.contains("\\x"), report.constData());
    QString error;
    QCOMPARE(CasesOf(junit, error).size(), 3);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// A second run with the same --out: refused with the two choices, the first
// run's transcript whole; --append keeps every old line and adds a segment,
// --force replaces it.
void KyrRunReportsTest::anExistingTranscriptIsNeverEmptiedUnasked() {
    SimProcess sim;
    QVERIFY(sim.start());
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("p.plan"), "login\n");
    const QString out = folder.path(QStringLiteral("t.jsonl"));
    const QStringList run = {QStringLiteral("run"),   plan,
                             QStringLiteral("--to"),  Address(sim.port()),
                             QStringLiteral("--out"), out};
    const auto bytes = [&] {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QCOMPARE(RunKyr(run).exitCode, 0);
    const QByteArray first = bytes();
    QVERIFY(first.startsWith("{\"kyr_transcript\""));

    const KyrRun again = RunKyr(run);
    QCOMPARE(again.exitCode, 2);
    QVERIFY2(again.err.contains(out + QStringLiteral(" exists: --append adds this run as a new "
                                                     "recording, --force replaces it")),
             qPrintable(again.err));
    QCOMPARE(bytes(), first);

    QCOMPARE(RunKyr(run + QStringList{QStringLiteral("--append")}).exitCode, 0);
    const QByteArray appended = bytes();
    QVERIFY(appended.startsWith(first));
    QCOMPARE(appended.count("{\"kyr_transcript\""), 2);

    QCOMPARE(RunKyr(run + QStringList{QStringLiteral("--force")}).exitCode, 0);
    QCOMPARE(bytes().count("{\"kyr_transcript\""), 1);
    QCOMPARE(
        RunKyr(run + QStringList{QStringLiteral("--append"), QStringLiteral("--force")}).exitCode,
        2);
}

void KyrRunReportsTest::severalDevicesExitWithTheWorstStatusInEitherOrder_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("status");
    // "pass": a simulator that takes the login; "fail": one that refuses it;
    // "away": a port nobody listens on.
    QTest::newRow("fail, pass") << QStringLiteral("fail") << QStringLiteral("pass") << 1;
    QTest::newRow("pass, fail") << QStringLiteral("pass") << QStringLiteral("fail") << 1;
    QTest::newRow("away, fail") << QStringLiteral("away") << QStringLiteral("fail") << 2;
    QTest::newRow("fail, away") << QStringLiteral("fail") << QStringLiteral("away") << 2;
    QTest::newRow("pass, pass") << QStringLiteral("pass") << QStringLiteral("pass") << 0;
}

void KyrRunReportsTest::severalDevicesExitWithTheWorstStatusInEitherOrder() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, status);
    SimProcess passing, failing;
    QVERIFY(passing.start());
    QVERIFY(failing.start({}, QStringLiteral("another")));
    const auto address = [&](const QString& kind) {
        return kind == QStringLiteral("pass")   ? Address(passing.port())
               : kind == QStringLiteral("fail") ? Address(failing.port())
                                                : Address(kyr::test::RefusedPort());
    };
    PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("p.plan"), "login\nexpect status ok\n");
    const QString devices =
        folder.write(QStringLiteral("devices.txt"),
                     "a " + address(first).toLatin1() + "\nb " + address(second).toLatin1() + "\n");
    const QString empty;
    const KyrRun run = RunKyr({QStringLiteral("run"), plan, QStringLiteral("--devices"), devices,
                               QStringLiteral("--jobs"), QStringLiteral("1")},
                              &empty);
    QCOMPARE(run.exitCode, status);
}

QTEST_GUILESS_MAIN(KyrRunReportsTest)
#include "kyr_run_reports_test.moc"
