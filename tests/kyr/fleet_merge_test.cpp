// kyr junit merge, kyr metrics merge and the Pushgateway push, checked by
// the real xmllint, promtool and prometheus-pushgateway of the distribution.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "kyr/junit_merge.h"
#include "kyr/metrics_push.h"
#include "kyr_process.h"
#include "metrics/metrics_text.h"

namespace {

const QByteArray kShardOne =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<testsuites name=\"smoke\" tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"0\" "
    "time=\"1.500\">\n"
    "  <testsuite name=\"rx-1\" tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"0\" "
    "time=\"1.500\" timestamp=\"2026-03-05T09:07:03\" hostname=\"rx-1\">\n"
    "    <testcase name=\"line 1: login\" classname=\"smoke.rx-1\" time=\"0.001\"/>\n"
    "    <testcase name=\"line 2: expect status ok\" classname=\"smoke.rx-1\" time=\"0.000\">\n"
    "      <failure message=\"the answer's status is &quot;error&quot;\" "
    "type=\"step\">HTTP/1.1 200 OK &amp; more</failure>\n"
    "    </testcase>\n"
    "  </testsuite>\n"
    "</testsuites>\n";

const QByteArray kShardTwo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<testsuites name=\"smoke\" tests=\"3\" failures=\"0\" errors=\"1\" skipped=\"2\" "
    "time=\"2.250\">\n"
    "  <testsuite name=\"rx-2\" tests=\"3\" failures=\"0\" errors=\"1\" skipped=\"2\" "
    "time=\"2.250\" timestamp=\"2026-03-05T09:07:03\" hostname=\"rx-2\">\n"
    "    <testcase name=\"connect\" classname=\"smoke.rx-2\" time=\"0.000\">\n"
    "      <error message=\"connection refused\" type=\"unreachable\"/>\n"
    "    </testcase>\n"
    "    <testcase name=\"line 1: login\" classname=\"smoke.rx-2\" time=\"0.000\">\n"
    "      <skipped message=\"not run\"/>\n"
    "    </testcase>\n"
    "    <testcase name=\"line 2: expect status ok\" classname=\"smoke.rx-2\" time=\"0.000\">\n"
    "      <skipped message=\"not run\"/>\n"
    "    </testcase>\n"
    "  </testsuite>\n"
    "</testsuites>\n";

const QByteArray kMerged =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<testsuites name=\"smoke\" tests=\"5\" failures=\"1\" errors=\"1\" skipped=\"2\" "
    "time=\"2.250\">\n"
    "<testsuite name=\"rx-1\" tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"0\" "
    "time=\"1.500\" timestamp=\"2026-03-05T09:07:03\" hostname=\"rx-1\">\n"
    "    <testcase name=\"line 1: login\" classname=\"smoke.rx-1\" time=\"0.001\"/>\n"
    "    <testcase name=\"line 2: expect status ok\" classname=\"smoke.rx-1\" time=\"0.000\">\n"
    "        <failure message=\"the answer's status is &quot;error&quot;\" "
    "type=\"step\">HTTP/1.1 200 OK &amp; more</failure>\n"
    "    </testcase>\n"
    "</testsuite>\n"
    "<testsuite name=\"rx-2\" tests=\"3\" failures=\"0\" errors=\"1\" skipped=\"2\" "
    "time=\"2.250\" timestamp=\"2026-03-05T09:07:03\" hostname=\"rx-2\">\n"
    "    <testcase name=\"connect\" classname=\"smoke.rx-2\" time=\"0.000\">\n"
    "        <error message=\"connection refused\" type=\"unreachable\"/>\n"
    "    </testcase>\n"
    "    <testcase name=\"line 1: login\" classname=\"smoke.rx-2\" time=\"0.000\">\n"
    "        <skipped message=\"not run\"/>\n"
    "    </testcase>\n"
    "    <testcase name=\"line 2: expect status ok\" classname=\"smoke.rx-2\" time=\"0.000\">\n"
    "        <skipped message=\"not run\"/>\n"
    "    </testcase>\n"
    "</testsuite>\n"
    "</testsuites>\n";

QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {};
    }
    return file.fileName();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// xmllint's verdict on a report against the JUnit schema: empty when it validates.
QString SchemaProblems(const QString& path) {
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"),
                                           QStringLiteral(KYR_JUNIT_XSD), path});
    if (!lint.waitForStarted() || !lint.waitForFinished(60000)) {
        return QStringLiteral("xmllint did not run (scripts/setup.sh installs it)");
    }
    return lint.exitCode() == 0 ? QString() : QString::fromUtf8(lint.readAllStandardError());
}

QString PromtoolProblems(const QString& path) {
    QProcess promtool;
    promtool.setStandardInputFile(path);
    promtool.start(QStringLiteral("promtool"),
                   {QStringLiteral("check"), QStringLiteral("metrics")});
    if (!promtool.waitForStarted() || !promtool.waitForFinished(60000)) {
        return QStringLiteral("promtool did not run (scripts/setup.sh installs it)");
    }
    const QString said =
        QString::fromUtf8(promtool.readAllStandardOutput() + promtool.readAllStandardError());
    return promtool.exitCode() == 0 && said.isEmpty() ? QString() : said;
}

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A plain GET on loopback: the answer's body.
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
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

kyr::RunMetrics SomeMetrics(int seed) {
    kyr::RunMetrics m;
    for (int i = 0; i < 300; ++i) {
        m.Record(i % 3 == 0 ? "login" : "groom", 200 + (i * seed * 7919) % 40000, i % 97 == 0);
    }
    return m;
}

}  // namespace

class FleetMergeTest : public QObject {
    Q_OBJECT
  private slots:
    void junitShardsMergeIntoOneReport();
    void junitADeviceInTwoShardsIsRefused();
    void junitHugeFailureTextsAreCutWithANote();
    void metricsMergeSumsBucketsExactly();
    void pushgatewayHoldsTheRunsSeries();
};

void FleetMergeTest::junitShardsMergeIntoOneReport() {
    QTemporaryDir dir;
    const QString one = Write(dir, QStringLiteral("one.xml"), kShardOne);
    const QString two = Write(dir, QStringLiteral("two.xml"), kShardTwo);
    const QString out = dir.filePath(QStringLiteral("all.xml"));
    const kyr::cli::test::KyrRun run =
        kyr::cli::test::runKyr({QStringLiteral("junit"), QStringLiteral("merge"), out, one, two});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ReadFile(out), kMerged);
    for (const QString& report : {one, two, out}) {
        QCOMPARE(SchemaProblems(report), QString());
    }
}

void FleetMergeTest::junitADeviceInTwoShardsIsRefused() {
    QTemporaryDir dir;
    const QString one = Write(dir, QStringLiteral("one.xml"), kShardOne);
    const QString again = Write(dir, QStringLiteral("again.xml"), kShardOne);
    const QString out = dir.filePath(QStringLiteral("all.xml"));
    const kyr::cli::test::KyrRun run =
        kyr::cli::test::runKyr({QStringLiteral("junit"), QStringLiteral("merge"), out, one, again});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QStringLiteral("the suite 'rx-1' is in ")), qPrintable(run.err));
    QVERIFY(!QFile::exists(out));
    const kyr::cli::test::KyrRun bad =
        kyr::cli::test::runKyr({QStringLiteral("junit"), QStringLiteral("merge"), out,
                                dir.filePath(QStringLiteral("none"))});
    QCOMPARE(bad.exitCode, 2);
}

void FleetMergeTest::junitHugeFailureTextsAreCutWithANote() {
    QByteArray huge = kShardOne;
    const QByteArray answer = QByteArray(200000, 'a') + "\xC3\xA9";  // ends in a two-byte letter
    huge.replace("HTTP/1.1 200 OK &amp; more", answer);
    const kyr::JUnitMergeResult merged = kyr::MergeJUnitReports({{QStringLiteral("h"), huge}});
    QCOMPARE(merged.error, QString());
    QVERIFY(merged.xml.size() < 70000);
    QVERIFY(merged.xml.contains(QByteArray(kyr::kJUnitTextLimit, 'a') +
                                "\n[kyr junit merge: 134466 more bytes cut, to keep the report "
                                "small]</failure>"));
    QTemporaryDir dir;
    QCOMPARE(SchemaProblems(Write(dir, QStringLiteral("cut.xml"), merged.xml)), QString());
}

void FleetMergeTest::metricsMergeSumsBucketsExactly() {
    QTemporaryDir dir;
    const kyr::RunMetrics a = SomeMetrics(1), b = SomeMetrics(3);
    const QString fa =
        Write(dir, QStringLiteral("a.prom"), QByteArray::fromStdString(kyr::WriteMetricsText(a)));
    const QString fb =
        Write(dir, QStringLiteral("b.prom"), QByteArray::fromStdString(kyr::WriteMetricsText(b)));
    const QString out = dir.filePath(QStringLiteral("all.prom"));
    const kyr::cli::test::KyrRun run =
        kyr::cli::test::runKyr({QStringLiteral("metrics"), QStringLiteral("merge"), out, fa, fb});
    QCOMPARE(run.exitCode, 0);
    kyr::RunMetrics both = a;
    both.Merge(b);
    QCOMPARE(ReadFile(out), QByteArray::fromStdString(kyr::WriteMetricsText(both)));
    QVERIFY2(run.out.startsWith(QStringLiteral("groom: 400 exchanges, 4 errors, ")),
             qPrintable(run.out));
    QCOMPARE(PromtoolProblems(out), QString());
    // A file that is not kyr's metrics is refused, naming the file and the line.
    const QString other = Write(dir, QStringLiteral("other.prom"), "# HELP up x\nup 1\n");
    const kyr::cli::test::KyrRun refused = kyr::cli::test::runKyr(
        {QStringLiteral("metrics"), QStringLiteral("merge"), out, fa, other});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains(other + QStringLiteral(": line 2: not a kyr metrics sample")),
             qPrintable(refused.err));
}

void FleetMergeTest::pushgatewayHoldsTheRunsSeries() {
    const QString gateway =
        QStandardPaths::findExecutable(QStringLiteral("prometheus-pushgateway"));
    if (gateway.isEmpty()) {
        QSKIP("prometheus-pushgateway is not installed (scripts/setup.sh installs it)");
    }
    const quint16 port = FreePort();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(gateway, {QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port)});
    QVERIFY(process.waitForStarted());
    QTcpSocket probe;
    for (int i = 0; i < 200; ++i) {
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(100)) {
            break;
        }
        probe.abort();
        QTest::qWait(50);
    }
    QCOMPARE(probe.state(), QAbstractSocket::ConnectedState);
    probe.abort();

    kyr::RunMetrics m;
    m.Record("groom", 1500, false);
    m.Record("groom", 2500, true);
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QCOMPARE(kyr::PushMetrics(url, QStringLiteral("smoke"), QStringLiteral("rx/1 b"),
                              QByteArray::fromStdString(kyr::WriteMetricsText(m)), 5000),
             QString());
    const QByteArray held = HttpGet(port, "/metrics");
    for (const QByteArray& series : {
             QByteArray("kyr_exchanges_total{instance=\"rx/1 b\",job=\"smoke\",kind=\"groom\"} 2"),
             QByteArray("kyr_errors_total{instance=\"rx/1 b\",job=\"smoke\",kind=\"groom\"} 1"),
             QByteArray("kyr_latency_seconds_bucket{instance=\"rx/1 b\",job=\"smoke\","
                        "kind=\"groom\",le=\"0.0015\"} 1"),
         }) {
        QVERIFY2(held.contains(series), held.constData());
    }
    // What the gateway refuses is a failure, with its reason.
    const QString refused = kyr::PushMetrics(url, QStringLiteral("smoke"), QStringLiteral("rx-1"),
                                             "not metrics {\n", 5000);
    QVERIFY2(refused.startsWith(QStringLiteral("the Pushgateway ")), qPrintable(refused));
    process.terminate();
    process.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(FleetMergeTest)
#include "fleet_merge_test.moc"
