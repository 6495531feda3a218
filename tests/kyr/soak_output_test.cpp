// The metrics file rewritten during a run, and the progress line.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>

#include <algorithm>
#include <mutex>
#include <vector>

#include "kyr/metrics_file.h"
#include "kyr/run_printer.h"
#include "kyr/run_progress.h"

class SoakOutputTest : public QObject {
    Q_OBJECT
  private slots:
    void metricsFileIsRewrittenThenFinal();
    void metricsFileThatCannotBeWrittenSaysSo();
    void progressTextHasTheRunsFigures();
    void progressInALogIsPlainLines();
    void aTerminalStatusNeverSharesALineWithASteps();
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
    std::mutex lock;
    QStringList printed;
    std::vector<bool> inPlace;
    std::atomic<int> snapshots{0};
    {
        kyr::RunProgress progress(
            [&](const std::string& text, bool place) {
                const std::lock_guard<std::mutex> hold(lock);
                printed << QString::fromStdString(text);
                inPlace.push_back(place);
            },
            false,
            [&] {
                ++snapshots;
                return kyr::RunMetrics();
            },
            {std::chrono::milliseconds(1), std::chrono::milliseconds(5)});
        QTRY_VERIFY_WITH_TIMEOUT(snapshots.load() >= 2, 30000);
        progress.Stop();
    }
    QCOMPARE(printed.size(), snapshots.load());
    QCOMPARE(printed.front(),
             QStringLiteral("0:00:00 elapsed, 0 exchanges, 0.0/s, 0 errors, p99 0.000 ms"));
    QVERIFY(std::none_of(inPlace.begin(), inPlace.end(), [](bool b) { return b; }));
}

// On a terminal the status is rewritten in place and cleared at the end;
// a step line printed meanwhile clears it first, so the two never mix.
void SoakOutputTest::aTerminalStatusNeverSharesALineWithASteps() {
    char buffer[4096] = {};
    std::FILE* out = fmemopen(buffer, sizeof buffer - 1, "w");
    QVERIFY(out);
    {
        kyr::RunPrinter printer(false, false, out);
        printer.Status("0:00:04 elapsed, 800 exchanges");
        printer.Note("line 4: splice all-in 1>8: FAILED: no answer");
        printer.Status("0:00:05 elapsed, 1000 exchanges");
        printer.Status("");
    }
    std::fclose(out);
    QCOMPARE(QByteArray(buffer), QByteArray("\r0:00:04 elapsed, 800 exchanges\x1b[K\r\x1b[K"
                                            "line 4: splice all-in 1>8: FAILED: no answer\n"
                                            "\r0:00:05 elapsed, 1000 exchanges\x1b[K\r\x1b[K"));
}

QTEST_GUILESS_MAIN(SoakOutputTest)
#include "soak_output_test.moc"
