// kyr show as a person runs it: every segment of a file under its own
// heading, and bytes that are not text shown by the one rule, never raw.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "kyr_process.h"

using kyr::cli::test::runKyr;

namespace {

// Two recordings in one file; the first answer holds a NUL, a C1 control, a
// stray byte and a byte that is not UTF-8, the second segment's event a tab.
const char kTwoSegments[] =
    "{\"kyr_transcript\":1,\"created\":\"2026-03-05T09:07:03.120Z\",\"tool\":\"kyr record "
    "0.1\",\"device\":\"127.0.0.1:8080\"}\n"
    "{\"seq\":1,\"t_us\":0,\"time\":\"T1\",\"conn\":1,\"dir\":\"event\",\"event\":\"connect\"}\n"
    "{\"seq\":2,\"t_us\":1500,\"time\":\"T2\",\"conn\":1,\"dir\":\"rx\",\"len\":9,\"data\":"
    "\"QQBCwoDD/0EK\"}\n"
    "{\"kyr_transcript\":1,\"created\":\"2026-03-06T10:00:00.000Z\",\"tool\":\"kyr-console "
    "0.2\",\"device\":\"127.0.0.1:9090\"}\n"
    "{\"seq\":1,\"t_us\":250,\"time\":\"T3\",\"conn\":1,\"dir\":\"event\",\"event\":\"error: "
    "a\\tb\"}\n"
    "{\"seq\":2,\"t_us\":2250,\"time\":\"T4\",\"conn\":2,\"dir\":\"tx\",\"len\":6,\"data\":"
    "\"w6l4DQpa\"}\n";

const char kShown[] =
    "segment 1, line 1: device 127.0.0.1:8080, tool kyr record 0.1, created "
    "2026-03-05T09:07:03.120Z\n"
    "#1  T1  +0.000 ms  conn 1  event  connect\n"
    "#2  T2  +1.500 ms  conn 1  rx  9 B\n"
    "  | A\\x00B\\xc2\\x80\\xc3\\xffA\\n\n"
    "segment 2, line 4: device 127.0.0.1:9090, tool kyr-console 0.2, created "
    "2026-03-06T10:00:00.000Z\n"
    "#1  T3  +0.250 ms  conn 1  event  error: a\\tb\n"
    "#2  T4  +2.000 ms  conn 2  tx  6 B\n"
    "  | \xc3\xa9x\\r\\n\n"
    "  | Z\n";

class KyrShowTest : public QObject {
    Q_OBJECT
  private slots:
    void everySegmentHasItsHeadingAndNoRawBytes();
    void aFileCutShortInItsSecondSegmentIsShownUpToTheCut();
    void longLinesAreRefusedWithTheLimitAndTheOption_data();
    void longLinesAreRefusedWithTheLimitAndTheOption();

  private:
    QString write(const char* name, const QByteArray& text) {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
            return {};
        }
        return path;
    }
    QTemporaryDir m_dir;
};

void KyrShowTest::everySegmentHasItsHeadingAndNoRawBytes() {
    const QString t = write("two.jsonl", kTwoSegments);
    QVERIFY(!t.isEmpty());
    const auto run = runKyr({QStringLiteral("show"), t});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("transcript ") + t + QLatin1Char('\n') +
                          QString::fromUtf8(kShown) + t +
                          QStringLiteral(": 2 segments, 4 records\n"));
    QCOMPARE(run.err, QString());
}

void KyrShowTest::aFileCutShortInItsSecondSegmentIsShownUpToTheCut() {
    QByteArray text(kTwoSegments);
    text.chop(20);  // the last record loses its end
    const QString t = write("cut.jsonl", text);
    QVERIFY(!t.isEmpty());
    const auto run = runKyr({QStringLiteral("show"), t});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("#1  T3  +0.250 ms  conn 1  event  error: a\\tb\n")),
             qPrintable(run.out));
    QVERIFY(!run.out.contains(QStringLiteral("T4")));
    QVERIFY(run.out.endsWith(t + QStringLiteral(": 2 segments, 3 records\n")));
    QVERIFY2(run.err.contains(t + QStringLiteral(": the last line is cut short")),
             qPrintable(run.err));
}

void KyrShowTest::longLinesAreRefusedWithTheLimitAndTheOption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QByteArray text(kTwoSegments);
    text.insert(text.indexOf("/0EK\"") + 5, ",\"pad\":\"" + QByteArray(2000, 'p') + '"');
    const QString t = write("long.jsonl", text);
    const QString limit = QStringLiteral(
        ":3: the line is longer than 1024 bytes, the longest "
        "this reader takes (--max-line SIZE raises it)");
    QTest::newRow("show") << QStringList{QStringLiteral("show"), QStringLiteral("--max-line"),
                                         QStringLiteral("1K"), t}
                          << QStringLiteral("kyr show: ") + t + limit;
    QTest::newRow("diff") << QStringList{QStringLiteral("diff"), QStringLiteral("--max-line"),
                                         QStringLiteral("1K"), t, t}
                          << QStringLiteral("kyr diff: ") + t + limit;
    QTest::newRow("serve /dev/zero")
        << QStringList{QStringLiteral("serve"), QStringLiteral("/dev/zero"),
                       QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}
        << QStringLiteral(
               "kyr serve: /dev/zero:1: not a transcript: the first line is longer "
               "than 1048576 bytes (1 MiB), where a header is a short line");
    QTest::newRow("a size that is none")
        << QStringList{QStringLiteral("show"), QStringLiteral("--max-line"), QStringLiteral("12q"),
                       t}
        << QStringLiteral(
               "kyr show: --max-line takes a size such as 4096, 64K, 256M or 1G, "
               "not '12q'");
    QTest::newRow("raised, it reads")
        << QStringList{QStringLiteral("show"), QStringLiteral("--max-line"), QStringLiteral("4K"),
                       t}
        << QString();
}

void KyrShowTest::longLinesAreRefusedWithTheLimitAndTheOption() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const auto run = runKyr(arguments);
    QCOMPARE(run.exitCode, error.isEmpty() ? 0 : 2);
    QCOMPARE(run.err.trimmed(), error);
}

}  // namespace

QTEST_GUILESS_MAIN(KyrShowTest)
#include "kyr_show_test.moc"
