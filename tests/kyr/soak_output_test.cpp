// The metrics file rewritten during a run, and the progress line.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>

#include "kyr/metrics_file.h"
#include "kyr/run_progress.h"

class SoakOutputTest : public QObject {
    Q_OBJECT
  private slots:
    void metricsFileIsRewrittenThenFinal();
    void metricsFileThatCannotBeWrittenSaysSo();
    void progressTextHasTheRunsFigures();
    void progressInALogIsPlainLines();
};

void SoakOutputTest::metricsFileIsRewrittenThenFinal() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.prom"));
    std::atomic<int> calls{0};
    kyr::MetricsFile file(
        path, [&] { return "# pass " + std::to_string(++calls) + "\n"; },
        std::chrono::milliseconds(10));
    QTRY_VERIFY_WITH_TIMEOUT(calls.load() >= 2, 30000);
    QVERIFY(QFile::exists(path));
    QCOMPARE(file.Finish(), QString());
    QFile read(path);
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), QByteArray("# pass ") + QByteArray::number(calls.load()) + "\n");
    // Only the file itself is left: no half-written copy beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("run.prom")});
}

void SoakOutputTest::metricsFileThatCannotBeWrittenSaysSo() {
    kyr::MetricsFile file(QStringLiteral("/nonexistent-dir/run.prom"),
                          [] { return std::string(); });
    QVERIFY(file.Finish().startsWith(QStringLiteral("cannot write /nonexistent-dir/run.prom")));
}

void SoakOutputTest::progressTextHasTheRunsFigures() {
    kyr::RunMetrics m;
    for (int i = 0; i < 400; ++i) {
        m.Record("groom", 1000 + i, i < 2);
    }
    QCOMPARE(kyr::ProgressText(3'723'000'000, m),
             std::string("1:02:03 elapsed, 400 exchanges, 0.1/s, 2 errors, p99 1.395 ms"));
}

void SoakOutputTest::progressInALogIsPlainLines() {
    char buffer[4096] = {};
    std::FILE* out = fmemopen(buffer, sizeof buffer - 1, "w");
    QVERIFY(out);
    std::atomic<int> snapshots{0};
    {
        kyr::RunProgress progress(out, false,
                                  [&] {
                                      ++snapshots;
                                      return kyr::RunMetrics();
                                  },
                                  {std::chrono::milliseconds(1), std::chrono::milliseconds(5)});
        QTRY_VERIFY_WITH_TIMEOUT(snapshots.load() >= 2, 30000);
        progress.Stop();
    }
    std::fclose(out);
    const QString text = QString::fromUtf8(buffer);
    QVERIFY2(text.startsWith(QStringLiteral("0:00:00 elapsed, 0 exchanges, 0.0/s, 0 errors, "
                                            "p99 0.000 ms\n")),
             qPrintable(text));
    QVERIFY(!text.contains(QLatin1Char('\r')));
    QCOMPARE(text.count(QLatin1Char('\n')), snapshots.load());
}

QTEST_GUILESS_MAIN(SoakOutputTest)
#include "soak_output_test.moc"
