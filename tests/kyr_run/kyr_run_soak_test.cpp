// kyr run for soaks and fleets against real kyr-sim processes: percentiles,
// due-time latencies through a stall, metrics files checked by promtool, a
// Pushgateway, shards merged into the one-job report, and the CI examples'
// command lines run with the variables their engines set.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <csignal>
#include <map>
#include <memory>
#include <vector>

#include "metrics/metrics_text.h"
#include "sim_process.h"
#include "transcript/transcript_reader.h"

using kyr::sim::test::SimProcess;

namespace {

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end in `dir` with extra environment variables while
// this test's event loop keeps running.
Finished RunIn(const QString& dir, const QString& program, const QStringList& arguments,
               const std::map<QString, QString>& env = {}, int patienceMs = 120000) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* engine :
         {"CI_NODE_INDEX", "CI_NODE_TOTAL", "JOB_COMPLETION_INDEX", "KYR_SHARDS", "KYR_PASSWORD"}) {
        environment.remove(QString::fromLatin1(engine));
    }
    // `kyr` as the examples name it: the one just built.
    environment.insert(QStringLiteral("PATH"),
                       QStringLiteral(KYR_BIN_DIR ":") + environment.value(QStringLiteral("PATH")));
    for (const auto& [key, value] : env) {
        environment.insert(key, value);
    }
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir);
    process.start(program, arguments);
    Finished run;
    QDeadlineTimer deadline(patienceMs);
    process.waitForStarted(15000);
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

Finished Kyr(const QString& dir, const QStringList& arguments,
             const std::map<QString, QString>& env = {}) {
    return RunIn(dir, QStringLiteral(KYR_EXE), arguments, env);
}

bool Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

kyr::RunMetrics ReadMetrics(const QString& path) {
    const QByteArray text = Read(path);
    const kyr::ParsedMetricsText parsed = kyr::ReadMetricsText(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (parsed.error) {
        qWarning("%s: %s", qPrintable(path), parsed.error->c_str());
    }
    return parsed.metrics;
}

QString Promtool(const QString& path) {
    QProcess promtool;
    promtool.setStandardInputFile(path);
    promtool.start(QStringLiteral("promtool"),
                   {QStringLiteral("check"), QStringLiteral("metrics")});
    if (!promtool.waitForStarted() || !promtool.waitForFinished(60000)) {
        return QStringLiteral("promtool did not run (scripts/setup.sh installs it)");
    }
    const QString said =
        QString::fromUtf8(promtool.readAllStandardOutput() + promtool.readAllStandardError());
    return promtool.exitCode() == 0 && said.isEmpty() ? QString()
                                                      : QStringLiteral("promtool: ") + said;
}

QString SchemaProblems(const QString& path) {
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                           QStringLiteral(KYR_JUNIT_XSD), path});
    if (!lint.waitForStarted() || !lint.waitForFinished(60000)) {
        return QStringLiteral("xmllint did not run (scripts/setup.sh installs it)");
    }
    return lint.exitCode() == 0 ? QString() : QString::fromUtf8(lint.readAllStandardError());
}

// A JUnit report as CI servers count it, without what differs between runs
// (times, time stamps, host names) or the order of the suites: suite name ->
// its counts and its cases with what each holds.
std::map<QString, QStringList> Canonical(const QString& path) {
    std::map<QString, QStringList> suites;
    QXmlStreamReader xml(Read(path));
    QString suite;
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement()) {
            continue;
        }
        const auto a = xml.attributes();
        const QString counts = a.value(QLatin1String("tests")).toString() + QLatin1Char('/') +
                               a.value(QLatin1String("failures")).toString() + QLatin1Char('/') +
                               a.value(QLatin1String("errors")).toString() + QLatin1Char('/') +
                               a.value(QLatin1String("skipped")).toString();
        if (xml.name() == u"testsuites") {
            suites[QStringLiteral("(root)")] << counts;
        } else if (xml.name() == u"testsuite") {
            suite = a.value(QLatin1String("name")).toString();
            suites[suite] << counts;
        } else if (xml.name() == u"testcase") {
            suites[suite] << a.value(QLatin1String("name")).toString() + QLatin1Char('|') +
                                 a.value(QLatin1String("classname")).toString();
        } else {
            suites[suite] << xml.name().toString() + QLatin1Char('|') +
                                 a.value(QLatin1String("message")).toString();
        }
    }
    return suites;
}

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray HttpGet(quint16 port, const QByteArray& path) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(5000)) {
        answer += socket.readAll();
    }
    return answer;
}

// Several simulators, many device names each: a lab's fleet on loopback.
class SimFleet {
  public:
    bool start(int simulators) {
        for (int i = 0; i < simulators; ++i) {
            m_sims.push_back(std::make_unique<SimProcess>());
            if (!m_sims.back()->start()) {
                return false;
            }
        }
        return true;
    }
    // "rx-0000 127.0.0.1:PORT ROOM=r0" lines, the devices spread over the simulators.
    QByteArray devicesFile(int devices) const {
        QByteArray text = "# the fleet\n";
        for (int d = 0; d < devices; ++d) {
            text += QStringLiteral("rx-%1 127.0.0.1:%2 ROOM=r%3\n")
                        .arg(d, 4, 10, QLatin1Char('0'))
                        .arg(m_sims[static_cast<std::size_t>(d) % m_sims.size()]->port())
                        .arg(d % 7)
                        .toUtf8();
        }
        return text;
    }

  private:
    std::vector<std::unique_ptr<SimProcess>> m_sims;
};

// A short soak a fleet runs in the tests: a session and a few paced sweeps,
// with a device variable in an expectation.
const QByteArray kFleetPlan =
    "login\n"
    "expect status ok\n"
    "repeat 3\n"
    "  every 2ms\n"
    "  splice all-in 1>8\n"
    "end\n"
    "expect lacks ${ROOM}-missing\n"
    "logout\n"
    "expect errors < 1%\n";

constexpr int kFleetDevices = 1000;

}  // namespace

class KyrRunSoakTest : public QObject {
    Q_OBJECT
  private slots:
    void aSoakAtTwoHundredPerSecondPassesItsPercentiles();
    void aStallShowsInDueTimeLatenciesNotInServiceTimes();
    void aFailingPercentileFailsTheRun();
    void shardsOfAThousandDevicesMergeIntoTheOneJobReport();
    void ciExamplesRunWithTheirEnginesVariables();
    void theRunsSeriesReachThePushgateway();
    void dataRowsRunThePlanOncePerRow();
    void deviceVariablesWorkInEveryStepArgument();
    void badSoakAndFleetUseExitsTwoBeforeSending();
};

// 200 requests a second (one every 5 ms) for a minute: the ctest test
// kyr_run_soak_minute, run alone (label "soak"). KYR_SOAK_SECONDS=N shortens
// it for a quick look; the end-of-run check is the plan's own.
void KyrRunSoakTest::aSoakAtTwoHundredPerSecondPassesItsPercentiles() {
    if (qEnvironmentVariableIsSet("KYR_SOAK_ON_ITS_OWN")) {
        QSKIP("the minute-long soak runs as its own test, kyr_run_soak_minute");
    }
    bool given = false;
    const int asked = qEnvironmentVariableIntValue("KYR_SOAK_SECONDS", &given);
    const int seconds = given && asked > 0 ? asked : 60;
    SimProcess sim;
    QVERIFY(sim.start());
    QTemporaryDir dir;
    QVERIFY(Write(dir.filePath(QStringLiteral("soak.plan")),
                  "login\nexpect status ok\nfor " + QByteArray::number(seconds) +
                      "s\n  every 5ms\n  splice all-in 1>8\nend\n"
                      "logout\nexpect p99 groom < 50ms\nexpect errors < 0.1%\n"));
    const Finished run =
        RunIn(dir.path(), QStringLiteral(KYR_EXE),
              {QStringLiteral("run"), QStringLiteral("soak.plan"), QStringLiteral("--to"),
               QStringLiteral("127.0.0.1:%1").arg(sim.port()), QStringLiteral("--metrics"),
               QStringLiteral("soak.prom"), QStringLiteral("--junit"), QStringLiteral("soak.xml")},
              {}, (seconds + 120) * 1000);
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    const QRegularExpression groom(
        QStringLiteral(
            "^groom: (\\d+) exchanges, 0 errors, p50 \\d+\\.\\d{3} ms, p90 \\d+\\.\\d{3} ms, "
            "p99 \\d+\\.\\d{3} ms, p99\\.9 \\d+\\.\\d{3} ms, max \\d+\\.\\d{3} ms$"),
        QRegularExpression::MultilineOption);
    const auto match = groom.match(run.out);
    QVERIFY2(match.hasMatch(), qPrintable(run.out));
    qInfo("%s", qPrintable(match.captured(0)));
    QVERIFY(run.out.contains(QStringLiteral("line 8: expect p99 groom < 50ms: ok")));
    // The file holds what the summary said, and Prometheus's checker takes it.
    QCOMPARE(Promtool(dir.filePath(QStringLiteral("soak.prom"))), QString());
    const kyr::RunMetrics metrics = ReadMetrics(dir.filePath(QStringLiteral("soak.prom")));
    QCOMPARE(QString::number(metrics.kinds.at("groom").latency.Count()), match.captured(1));
    // Open loop: the requests due in the minute were sent, late or not (a
    // tenth of slack: the loop ends by the clock, after its last whole sweep).
    QVERIFY2(metrics.kinds.at("groom").latency.Count() >=
                 static_cast<std::uint64_t>(seconds) * 200 * 9 / 10,
             qPrintable(match.captured(0)));
    QCOMPARE(metrics.kinds.at("login").latency.Count(), 1u);
    // The end-of-run checks are test cases of the report.
    const QByteArray junit = Read(dir.filePath(QStringLiteral("soak.xml")));
    QVERIFY(junit.contains("<testcase name=\"line 9: expect errors &lt; 0.1%\""));
    QCOMPARE(SchemaProblems(dir.filePath(QStringLiteral("soak.xml"))), QString());
}

// The device stops answering for 1.5 s halfway through a paced run. The
// requests due during the stall are late, and their latencies from when they
// were due show it; the times from writing (what a sender that waits for each
// answer measures) see one slow answer among hundreds.
void KyrRunSoakTest::aStallShowsInDueTimeLatenciesNotInServiceTimes() {
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--delay"), QStringLiteral("30")}));
    QTemporaryDir dir;
    QVERIFY(Write(dir.filePath(QStringLiteral("stall.plan")),
                  "login\nrepeat 250\n  every 40ms\n  splice all-in 1>8\nend\n"));
    QProcess kyr;
    kyr.setWorkingDirectory(dir.path());
    kyr.start(QStringLiteral(KYR_EXE),
              {QStringLiteral("run"), QStringLiteral("stall.plan"), QStringLiteral("--to"),
               QStringLiteral("127.0.0.1:%1").arg(sim.port()), QStringLiteral("--metrics"),
               QStringLiteral("stall.prom"), QStringLiteral("--timeout"), QStringLiteral("20000")});
    QVERIFY(kyr.waitForStarted());
    QTest::qWait(3000);
    ::kill(static_cast<pid_t>(sim.processId()), SIGSTOP);
    QTest::qWait(1500);
    ::kill(static_cast<pid_t>(sim.processId()), SIGCONT);
    QVERIFY(kyr.waitForFinished(120000));
    QVERIFY2(kyr.exitCode() == 0, kyr.readAllStandardOutput().constData());
    const kyr::RunMetrics metrics = ReadMetrics(dir.filePath(QStringLiteral("stall.prom")));
    const kyr::KindMetrics& groom = metrics.kinds.at("groom");
    QCOMPARE(groom.latency.Count(), 250u);
    const std::int64_t dueP99 = groom.latency.ValueAt(0.99);
    const std::int64_t serviceP99 = groom.service.ValueAt(0.99);
    qInfo("p99 from due %lld us, from written %lld us", static_cast<long long>(dueP99),
          static_cast<long long>(serviceP99));
    // The stall itself: some request waited about its length for an answer.
    QVERIFY2(groom.service.MaxMicros() >= 1'000'000,
             qPrintable(QString::number(groom.service.MaxMicros())));
    QVERIFY2(dueP99 >= 1'000'000, qPrintable(QString::number(dueP99)));
    QVERIFY2(serviceP99 < dueP99 / 4,
             qPrintable(QStringLiteral("%1 vs %2").arg(serviceP99).arg(dueP99)));
}

void KyrRunSoakTest::aFailingPercentileFailsTheRun() {
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--delay"), QStringLiteral("20")}));
    QTemporaryDir dir;
    QVERIFY(Write(dir.filePath(QStringLiteral("slow.plan")),
                  "login\nrepeat 5\n  splice all-in 1>8\nend\nexpect p50 groom < 1ms\n"));
    const Finished run =
        Kyr(dir.path(), {QStringLiteral("run"), QStringLiteral("slow.plan"), QStringLiteral("--to"),
                         QStringLiteral("127.0.0.1:%1").arg(sim.port())});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(
        QRegularExpression(
            QStringLiteral(
                "line 5: expect p50 groom < 1ms: FAILED: p50 of groom is \\d+\\.\\d{3} ms, not "
                "under 1\\.000 ms"))
            .match(run.out)
            .hasMatch(),
        qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("groom: 5 exchanges, 0 errors")));
}

void KyrRunSoakTest::shardsOfAThousandDevicesMergeIntoTheOneJobReport() {
    SimFleet fleet;
    QVERIFY(fleet.start(4));
    QTemporaryDir dir;
    QVERIFY(Write(dir.filePath(QStringLiteral("fleet.plan")), kFleetPlan));
    QVERIFY(Write(dir.filePath(QStringLiteral("devices.txt")), fleet.devicesFile(kFleetDevices)));
    const QStringList common = {QStringLiteral("run"), QStringLiteral("fleet.plan"),
                                QStringLiteral("--devices"), QStringLiteral("devices.txt"),
                                QStringLiteral("--quiet")};
    const Finished one = Kyr(
        dir.path(), common + QStringList{QStringLiteral("--junit"), QStringLiteral("one.xml"),
                                         QStringLiteral("--metrics"), QStringLiteral("one.prom")});
    QVERIFY2(one.exitCode == 0, qPrintable(one.out.right(2000) + one.err));
    QStringList reports{QStringLiteral("junit"), QStringLiteral("merge"),
                        QStringLiteral("all.xml")};
    QStringList metrics{QStringLiteral("metrics"), QStringLiteral("merge"),
                        QStringLiteral("all.prom")};
    int devices = 0;
    for (int i = 1; i <= 16; ++i) {
        const QString xml = QStringLiteral("shard-%1.xml").arg(i);
        const QString prom = QStringLiteral("shard-%1.prom").arg(i);
        const Finished shard =
            Kyr(dir.path(),
                common + QStringList{QStringLiteral("--shard"), QStringLiteral("%1/16").arg(i),
                                     QStringLiteral("--junit"), xml, QStringLiteral("--metrics"),
                                     prom});
        QVERIFY2(shard.exitCode == 0, qPrintable(shard.out + shard.err));
        const auto first =
            QRegularExpression(QStringLiteral("^kyr run: shard %1/16 \\(--shard\\): (\\d+) of 1000 "
                                              "devices\n")
                                   .arg(i))
                .match(shard.out);
        QVERIFY2(first.hasMatch(), qPrintable(shard.out.left(200)));
        devices += first.captured(1).toInt();
        QCOMPARE(SchemaProblems(dir.filePath(xml)), QString());
        reports << xml;
        metrics << prom;
    }
    QCOMPARE(devices, kFleetDevices);                // each device in exactly one shard
    QCOMPARE(Kyr(dir.path(), reports).exitCode, 0);  // the merge refuses a device in two shards
    QCOMPARE(Kyr(dir.path(), metrics).exitCode, 0);
    QCOMPARE(SchemaProblems(dir.filePath(QStringLiteral("all.xml"))), QString());
    const auto merged = Canonical(dir.filePath(QStringLiteral("all.xml")));
    QCOMPARE(merged.size(), static_cast<std::size_t>(kFleetDevices + 1));
    QVERIFY(merged == Canonical(dir.filePath(QStringLiteral("one.xml"))));
    // The counts add up exactly; the latencies differ run to run, so only their number.
    const kyr::RunMetrics all = ReadMetrics(dir.filePath(QStringLiteral("all.prom")));
    const kyr::RunMetrics single = ReadMetrics(dir.filePath(QStringLiteral("one.prom")));
    QCOMPARE(all.Exchanges(), single.Exchanges());
    QCOMPARE(all.kinds.at("groom").latency.Count(), 3u * kFleetDevices);
    QCOMPARE(Promtool(dir.filePath(QStringLiteral("all.prom"))), QString());
}

// Each example's kyr lines, run as each engine would: GitHub's matrix value
// put in, GitLab's CI_NODE_INDEX/CI_NODE_TOTAL, Kubernetes'
// JOB_COMPLETION_INDEX with the pod's KYR_SHARDS; then the merge lines.
void KyrRunSoakTest::ciExamplesRunWithTheirEnginesVariables() {
    SimFleet fleet;
    QVERIFY(fleet.start(2));
    struct Engine {
        const char* file;
        std::map<QString, QString> (*variables)(int shard);  // shard from 1
        bool substitutesMatrix;
    };
    const Engine engines[] = {
        {"github-actions.yml", [](int) { return std::map<QString, QString>{}; }, true},
        {"gitlab-ci.yml",
         [](int shard) {
             return std::map<QString, QString>{
                 {QStringLiteral("CI_NODE_INDEX"), QString::number(shard)},
                 {QStringLiteral("CI_NODE_TOTAL"), QStringLiteral("16")}};
         },
         false},
        {"kubernetes-indexed-job.yml",
         [](int shard) {
             return std::map<QString, QString>{
                 {QStringLiteral("JOB_COMPLETION_INDEX"), QString::number(shard - 1)},
                 {QStringLiteral("KYR_SHARDS"), QStringLiteral("16")}};
         },
         false},
    };
    for (const Engine& engine : engines) {
        const QByteArray example =
            Read(QStringLiteral(KYR_EXAMPLES_DIR "/ci/") + QString::fromLatin1(engine.file));
        QVERIFY2(!example.isEmpty(), engine.file);
        QStringList runs, merges;
        for (const QString& line : QString::fromUtf8(example).split(QLatin1Char('\n'))) {
            QString command = line.trimmed();
            if (command.startsWith(QStringLiteral("- "))) {
                command = command.mid(2);
            }
            if (command.startsWith(QStringLiteral("kyr run "))) {
                runs << command;
            } else if (command.startsWith(QStringLiteral("kyr junit merge ")) ||
                       command.startsWith(QStringLiteral("kyr metrics merge "))) {
                merges << command;
            }
        }
        QCOMPARE(runs.size(), 1);
        QTemporaryDir dir;
        QVERIFY(Write(dir.filePath(QStringLiteral("plans/soak.plan")), kFleetPlan));
        QVERIFY(Write(dir.filePath(QStringLiteral("lab/devices.txt")), fleet.devicesFile(100)));
        QDir(dir.path()).mkpath(QStringLiteral("reports"));
        for (int shard = 1; shard <= 16; ++shard) {
            QString command = runs.front();
            if (engine.substitutesMatrix) {
                command.replace(QStringLiteral("${{ matrix.shard }}"), QString::number(shard));
            }
            const Finished run = RunIn(dir.path(), QStringLiteral("sh"),
                                       {QStringLiteral("-c"), command}, engine.variables(shard));
            QVERIFY2(run.exitCode == 0, qPrintable(QString::fromLatin1(engine.file) +
                                                   QStringLiteral(": ") + run.out + run.err));
            QVERIFY2(run.out.startsWith(QStringLiteral("kyr run: shard %1/16 (").arg(shard)),
                     qPrintable(run.out.left(200)));
        }
        // The Kubernetes file says the merge in its comments: the same two lines.
        if (merges.isEmpty()) {
            merges << QStringLiteral("kyr junit merge reports/junit.xml reports/junit-*.xml")
                   << QStringLiteral(
                          "kyr metrics merge reports/metrics.prom reports/metrics-*.prom");
        }
        for (const QString& merge : merges) {
            const Finished run =
                RunIn(dir.path(), QStringLiteral("sh"), {QStringLiteral("-c"), merge});
            QVERIFY2(run.exitCode == 0, qPrintable(merge + QStringLiteral(": ") + run.err));
        }
        const Finished one =
            Kyr(dir.path(),
                {QStringLiteral("run"), QStringLiteral("plans/soak.plan"),
                 QStringLiteral("--devices"), QStringLiteral("lab/devices.txt"),
                 QStringLiteral("--junit"), QStringLiteral("one.xml"), QStringLiteral("--quiet")});
        QCOMPARE(one.exitCode, 0);
        QVERIFY2(Canonical(dir.filePath(QStringLiteral("reports/junit.xml"))) ==
                     Canonical(dir.filePath(QStringLiteral("one.xml"))),
                 engine.file);
        QCOMPARE(Promtool(dir.filePath(QStringLiteral("reports/metrics.prom"))), QString());
    }
}

void KyrRunSoakTest::theRunsSeriesReachThePushgateway() {
    const QString gateway =
        QStandardPaths::findExecutable(QStringLiteral("prometheus-pushgateway"));
    if (gateway.isEmpty()) {
        QSKIP("prometheus-pushgateway is not installed (scripts/setup.sh installs it)");
    }
    SimProcess sim;
    QVERIFY(sim.start());
    const quint16 port = FreePort();
    QProcess pushgateway;
    pushgateway.start(gateway, {QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port)});
    QVERIFY(pushgateway.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!HttpGet(port, "/metrics").isEmpty(), 20000);
    QTemporaryDir dir;
    QVERIFY(Write(dir.filePath(QStringLiteral("nightly.plan")),
                  "login\nrepeat 4\n  splice all-in 1>8\nend\nlogout\n"));
    QVERIFY(
        Write(dir.filePath(QStringLiteral("devices.txt")),
              QStringLiteral("rx-1 127.0.0.1:%1\nrx-2 127.0.0.1:%1\n").arg(sim.port()).toUtf8()));
    const Finished run = Kyr(
        dir.path(), {QStringLiteral("run"), QStringLiteral("nightly.plan"),
                     QStringLiteral("--devices"), QStringLiteral("devices.txt"),
                     QStringLiteral("--push"), QStringLiteral("http://127.0.0.1:%1").arg(port)});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    const QByteArray held = HttpGet(port, "/metrics");
    for (const char* device : {"rx-1", "rx-2"}) {
        const QByteArray labels =
            QByteArray("{instance=\"") + device + "\",job=\"nightly\",kind=\"groom\"}";
        QVERIFY2(held.contains("kyr_exchanges_total" + labels + " 4"), held.constData());
        QVERIFY2(held.contains("kyr_latency_seconds_count" + labels + " 4"), held.constData());
    }
    pushgateway.terminate();
    pushgateway.waitForFinished(5000);
}

void KyrRunSoakTest::dataRowsRunThePlanOncePerRow() {
    SimProcess sim;
    QVERIFY(sim.start());
    QTemporaryDir dir;
    QVERIFY(Write(dir.filePath(QStringLiteral("rows.plan")),
                  "login\nsend probe.xml\nexpect lacks ${MISSING}\nlogout\n"));
    // The value goes into the body escaped: it cannot change the XML.
    QVERIFY(Write(dir.filePath(QStringLiteral("probe.xml")),
                  "<request id=\"${ID}\"><note>${NOTE}</note></request>"));
    QVERIFY(Write(dir.filePath(QStringLiteral("rows.csv")),
                  "ID,NOTE,MISSING\nG9001,\"a<b>\",zz1\nG9002,plain,zz2\n"));
    const QString log = dir.filePath(QStringLiteral("sim.jsonl"));
    const Finished run =
        Kyr(dir.path(),
            {QStringLiteral("run"), QStringLiteral("rows.plan"), QStringLiteral("--to"),
             QStringLiteral("127.0.0.1:%1").arg(sim.port()), QStringLiteral("--data"),
             QStringLiteral("rows.csv"), QStringLiteral("--junit"), QStringLiteral("rows.xml"),
             QStringLiteral("--out-dir"), QStringLiteral("out")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    const auto suites = Canonical(dir.filePath(QStringLiteral("rows.xml")));
    const QString one = QStringLiteral("127.0.0.1:%1 row 1").arg(sim.port());
    const QString two = QStringLiteral("127.0.0.1:%1 row 2").arg(sim.port());
    QVERIFY(suites.count(one) && suites.count(two));
    QCOMPARE(suites.size(), 3u);
    // What each row sent, from its transcript.
    const char* bodies[] = {"<request id=\"G9001\"><note>a&lt;b&gt;</note></request>",
                            "<request id=\"G9002\"><note>plain</note></request>"};
    for (int row = 1; row <= 2; ++row) {
        const kyr::TranscriptReadResult read = kyr::ReadTranscriptFile(
            dir.filePath(QStringLiteral("out/127.0.0.1_%1_row_%2.jsonl").arg(sim.port()).arg(row))
                .toStdString());
        QVERIFY2(read.ok, read.error.Text().c_str());
        bool found = false;
        for (const kyr::Record& record : read.transcript.records) {
            found = found || (record.dir == kyr::Direction::Tx &&
                              record.data.find(bodies[row - 1]) != std::string::npos);
        }
        QVERIFY2(found, bodies[row - 1]);
    }
}

// The tx records of a transcript that start a request.
std::vector<std::string> Requests(const QString& path) {
    const kyr::TranscriptReadResult read = kyr::ReadTranscriptFile(path.toStdString());
    std::vector<std::string> requests;
    for (const kyr::Record& record : read.transcript.records) {
        if (record.dir == kyr::Direction::Tx && record.data.rfind("POST /xmlrq", 0) == 0) {
            requests.push_back(record.data);
        }
    }
    return requests;
}

// Splice rows, counts, waits and limits from a devices file's columns; a
// value with a line break (from a CSV row) and an unknown name refused with
// their line before anything is sent.
void KyrRunSoakTest::deviceVariablesWorkInEveryStepArgument() {
    SimProcess sim;
    QVERIFY(sim.start());
    QTemporaryDir dir;
    QVERIFY(Write(dir.filePath(QStringLiteral("vars.plan")),
                  "login\nexpect status ok\nrepeat ${N}\n  splice all-in ${IN}>${OUT}\n"
                  "  wait ${MS}ms\nend\nlogout\nexpect p99 groom < ${LIMIT}ms\n"));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    QVERIFY(Write(dir.filePath(QStringLiteral("devices.txt")),
                  QStringLiteral("rx-a %1 N=2 IN=1 OUT=8 MS=1 LIMIT=5000\n"
                                 "rx-b %1 N=3 IN=1 OUT=7 MS=0 LIMIT=5000\n")
                      .arg(address)
                      .toUtf8()));
    const Finished run =
        Kyr(dir.path(),
            {QStringLiteral("run"), QStringLiteral("vars.plan"), QStringLiteral("--devices"),
             QStringLiteral("devices.txt"), QStringLiteral("--out-dir"), QStringLiteral("out")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(QStringLiteral("line 8: expect p99 groom < ${LIMIT}ms: ok")),
             qPrintable(run.out));
    // Login, N sweeps, logout: each device's own count, and its own rows.
    const auto a = Requests(dir.filePath(QStringLiteral("out/rx-a.jsonl")));
    const auto b = Requests(dir.filePath(QStringLiteral("out/rx-b.jsonl")));
    QCOMPARE(a.size(), 4u);
    QCOMPARE(b.size(), 5u);
    QCOMPARE(a[1], a[2]);
    QVERIFY2(a[1] != b[1], "different OUT values sent the same sweep");

    struct Bad {
        const char* devices;
        const char* csv;  // empty: no --data
        const char* error;
    };
    const Bad cases[] = {
        {"rx-c %1 N=2 IN=1 MS=1 LIMIT=9\n", "", "device rx-c: line 4: unknown variable ${OUT}"},
        {"rx-c %1 N=2 IN=1 OUT=8 LIMIT=9\n", "MS\n\"1\nlogout\"\n",
         "line 5: the value of ${MS} holds a line break (a step is one line)"},
        {"rx-c %1 N=two IN=1 OUT=8 MS=1 LIMIT=9\n", "",
         "line 3: repeat takes a count from 1 to 1000000000 (like 'repeat 100') (the line reads "
         "'repeat two' with its variables)"},
    };
    for (const Bad& c : cases) {
        QVERIFY(Write(dir.filePath(QStringLiteral("bad.txt")),
                      QString::fromLatin1(c.devices).arg(address).toUtf8()));
        QStringList arguments = {QStringLiteral("run"), QStringLiteral("vars.plan"),
                                 QStringLiteral("--devices"), QStringLiteral("bad.txt")};
        if (*c.csv != 0) {
            QVERIFY(Write(dir.filePath(QStringLiteral("rows.csv")), c.csv));
            arguments << QStringLiteral("--data") << QStringLiteral("rows.csv");
        }
        // --check reads each device's lines too.
        for (const QStringList& more : {QStringList(), QStringList{QStringLiteral("--check")}}) {
            const Finished bad = Kyr(dir.path(), arguments + more);
            QCOMPARE(bad.exitCode, 2);
            QVERIFY2(bad.err.contains(QString::fromLatin1(c.error)), qPrintable(bad.err));
            QVERIFY2(!bad.out.contains(QStringLiteral("line 1: login")), "a step ran");
        }
    }
}

void KyrRunSoakTest::badSoakAndFleetUseExitsTwoBeforeSending() {
    QTemporaryDir dir;
    QVERIFY(Write(dir.filePath(QStringLiteral("p.plan")), "login\nexpect contains ${NOPE}\n"));
    QVERIFY(Write(dir.filePath(QStringLiteral("loop.plan")), "login\nrepeat 2\nlogout\n"));
    struct Case {
        QStringList arguments;
        std::map<QString, QString> env;
        const char* error;
    };
    const QString to = QStringLiteral("127.0.0.1:9");  // never reached: the run refuses first
    const Case cases[] = {
        {{QStringLiteral("--shard"), QStringLiteral("0/4")}, {}, "--shard '0/4' is not a shard"},
        {{},
         {{QStringLiteral("CI_NODE_INDEX"), QStringLiteral("5")},
          {QStringLiteral("CI_NODE_TOTAL"), QStringLiteral("4")}},
         "CI_NODE_INDEX='5' CI_NODE_TOTAL='4' is not a shard"},
        {{},
         {{QStringLiteral("JOB_COMPLETION_INDEX"), QStringLiteral("2")}},
         "JOB_COMPLETION_INDEX='2' KYR_SHARDS=''"},
        {{QStringLiteral("--rate"), QStringLiteral("fast")},
         {},
         "--rate takes requests per second"},
        {{QStringLiteral("--duration"), QStringLiteral("0s")}, {}, "--duration takes a time"},
        {{QStringLiteral("--out-max"), QStringLiteral("1K")},
         {},
         "--out-max takes a size of 4K or more"},
    };
    for (const Case& c : cases) {
        const Finished run = Kyr(dir.path(),
                                 QStringList{QStringLiteral("run"), QStringLiteral("p.plan"),
                                             QStringLiteral("--to"), to} +
                                     c.arguments,
                                 c.env);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QString::fromLatin1(c.error)), qPrintable(run.err));
    }
    const Finished unknown = Kyr(
        dir.path(), {QStringLiteral("run"), QStringLiteral("p.plan"), QStringLiteral("--to"), to});
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY2(unknown.err.contains(QStringLiteral("line 2: unknown variable ${NOPE}")),
             qPrintable(unknown.err));
    const Finished loop = Kyr(dir.path(), {QStringLiteral("run"), QStringLiteral("loop.plan"),
                                           QStringLiteral("--to"), to});
    QCOMPARE(loop.exitCode, 2);
    QVERIFY2(loop.err.contains(QStringLiteral("loop.plan:2: this loop has no 'end'")),
             qPrintable(loop.err));
}

QTEST_GUILESS_MAIN(KyrRunSoakTest)
#include "kyr_run_soak_test.moc"
