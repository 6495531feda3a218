// kyr export --har and kyr import of a HAR: transcript -> HAR -> transcript
// byte for byte, every HAR written checked against the HAR 1.2 field rules
// (har_1_2.schema.json, with python3-jsonschema), and a HAR from another
// tool imported with what it guessed said.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "kyr_process.h"
#include "transcript/transcript_line.h"

using kyr::cli::test::runKyr;

namespace {

kyr::Record Rec(std::uint64_t seq, std::int64_t t, std::uint64_t conn, kyr::Direction dir,
                const std::string& data) {
    kyr::Record r;
    r.seq = seq;
    r.tUs = t;
    r.time = "2026-03-05T09:07:03." + std::to_string(100 + seq) + "Z";
    r.conn = conn;
    r.dir = dir;
    (dir == kyr::Direction::Event ? r.event : r.data) = data;
    return r;
}

const std::string kLogin =
    "POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Type: text/xml\r\n"
    "Content-Length: 65\r\n\r\n<request id=\"G1000\" command=\"add\" category=\"login\" "
    "password=\"***\"/>";
const std::string kAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 31\r\n\r\n"
    "<response id=\"G1000\" sid=\"7\"/>\n";

// A session as the recorders write it: events, a split answer, a request
// and an answer whose bodies are not UTF-8, an answer with no head, two
// segments, the second on two connections.
std::string Session(bool finalNewline) {
    using kyr::Direction;
    const kyr::TranscriptHeader a{1, "2026-03-05T09:07:03.100Z", "kyr record 0.0.25",
                                  "127.0.0.1:8080"};
    const kyr::TranscriptHeader b{1, "2026-03-06T10:00:00.000Z", "kyr-console 0.0.25",
                                  "[::1]:9090"};
    std::string bad = kLogin;
    bad.replace(bad.find("G1000"), 5, "G\xff\x00\xc3(", 5);
    std::string text = kyr::HeaderLine(a);
    for (const kyr::Record& r :
         {Rec(1, 0, 1, Direction::Event, "connect"), Rec(2, 300, 1, Direction::Event, "connected"),
          Rec(3, 900, 1, Direction::Tx, kLogin),
          Rec(4, 1900, 1, Direction::Rx, kAnswer.substr(0, 20)),
          Rec(5, 2500, 1, Direction::Rx, kAnswer.substr(20)), Rec(6, 3000, 1, Direction::Tx, bad),
          Rec(7, 4000, 1, Direction::Rx, kAnswer + "\x01\xfe"),
          Rec(8, 9000, 1, Direction::Event, "closed")}) {
        text += kyr::RecordLine(r);
    }
    text += kyr::HeaderLine(b);
    for (const kyr::Record& r :
         {Rec(1, 0, 1, Direction::Rx, "garbage before any request"),
          Rec(2, 10, 2, Direction::Tx, kLogin), Rec(3, 20, 2, Direction::Rx, "no head at all"),
          Rec(4, 30, 2, Direction::Event, "error: Connection reset")}) {
        text += kyr::RecordLine(r);
    }
    if (!finalNewline) {
        text.pop_back();
    }
    return text;
}

class KyrHarTest : public QObject {
    Q_OBJECT
  private slots:
    void aTranscriptComesBackByteForByte_data();
    void aTranscriptComesBackByteForByte();
    void recordedAndImportedTranscriptsComeBackByteForByte();
    void theSchemaRefusesWhatHarDoesNotAllow();
    void aHarFromAnotherToolImportsWithItsGuesses();
    void badHarFilesAreRefusedWithThePlace_data();
    void badHarFilesAreRefusedWithThePlace();

  private:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? path : QString();
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // "" when the file passes the HAR 1.2 schema, else the validator's words.
    static QString schemaProblem(const QString& har) {
        QProcess py;
        py.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, sys, jsonschema\n"
                                 "jsonschema.validate(json.load(open(sys.argv[2])),"
                                 " json.load(open(sys.argv[1])))\n"),
                  QStringLiteral(KYR_HAR_SCHEMA), har});
        if (!py.waitForFinished(60000)) {
            return QStringLiteral("python3 did not finish");
        }
        return py.exitCode() == 0 ? QString() : QString::fromUtf8(py.readAllStandardError());
    }
    QTemporaryDir m_dir;
};

void KyrHarTest::aTranscriptComesBackByteForByte_data() {
    QTest::addColumn<QByteArray>("transcript");
    QTest::addColumn<int>("entries");
    QTest::newRow("a session in two segments") << QByteArray::fromStdString(Session(true)) << 3;
    QTest::newRow("no line end after the last line")
        << QByteArray::fromStdString(Session(false)) << 3;
    QTest::newRow("a header alone")
        << QByteArray::fromStdString(kyr::HeaderLine({1, "c", "t", "d"})) << 0;
}

void KyrHarTest::aTranscriptComesBackByteForByte() {
    QFETCH(QByteArray, transcript);
    QFETCH(int, entries);
    const QString tag =
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString t = write(tag + QStringLiteral(".jsonl"), transcript);
    const QString har = m_dir.filePath(tag + QStringLiteral(".har"));
    const QString back = m_dir.filePath(tag + QStringLiteral(".back.jsonl"));
    const auto exported = runKyr({QStringLiteral("export"), t, QStringLiteral("--har"), har});
    QCOMPARE(exported.exitCode, 0);
    QVERIFY2(exported.out.contains(QStringLiteral(": %1 entries in ").arg(entries)),
             qPrintable(exported.out));
    const QString problem = schemaProblem(har);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const auto imported = runKyr({QStringLiteral("import"), har, QStringLiteral("--out"), back});
    QCOMPARE(imported.exitCode, 0);
    QVERIFY2(imported.out.contains(QStringLiteral("(its kyr lines, exactly)")),
             qPrintable(imported.out + imported.err));
    QCOMPARE(read(back), transcript);
}

// Transcripts the tools wrote: a console session through kyr record (the
// committed one), and kyr import's transcripts of captures, with their lost
// bytes and several connections.
void KyrHarTest::recordedAndImportedTranscriptsComeBackByteForByte() {
    const QString fixtures = QStringLiteral(KYR_CAPTURE_FIXTURES);
    QStringList transcripts{fixtures + QStringLiteral("/console_session.jsonl")};
    for (const QString& capture :
         {QStringLiteral("repair.pcap"), QStringLiteral("console_session.pcap"),
          QStringLiteral("cooked_v2_ipv6.pcap")}) {
        const QString out = m_dir.filePath(capture + QStringLiteral(".jsonl"));
        const auto imported = runKyr(
            {QStringLiteral("import"), fixtures + u'/' + capture, QStringLiteral("--out"), out});
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
        transcripts << out;
    }
    for (const QString& t : transcripts) {
        const QString har = m_dir.filePath(QStringLiteral("round.har"));
        const QString back = m_dir.filePath(QStringLiteral("round.jsonl"));
        QFile::remove(har);
        QFile::remove(back);
        QCOMPARE(runKyr({QStringLiteral("export"), t, QStringLiteral("--har"), har}).exitCode, 0);
        const QString problem = schemaProblem(har);
        QVERIFY2(problem.isEmpty(), qPrintable(t + QStringLiteral(": ") + problem));
        QCOMPARE(runKyr({QStringLiteral("import"), har, QStringLiteral("--out"), back}).exitCode,
                 0);
        QVERIFY2(read(back) == read(t), qPrintable(t));
    }
}

void KyrHarTest::theSchemaRefusesWhatHarDoesNotAllow() {
    // The check above is worth something only if it can fail.
    const QString t = write(QStringLiteral("s.jsonl"), QByteArray::fromStdString(Session(true)));
    const QString har = m_dir.filePath(QStringLiteral("s.har"));
    QCOMPARE(runKyr({QStringLiteral("export"), t, QStringLiteral("--har"), har}).exitCode, 0);
    QByteArray text = read(har);
    QVERIFY(text.contains("\"redirectURL\": \"\""));
    text.replace("\"redirectURL\": \"\"", "\"redirectURL\": 5");
    const QString broken = write(QStringLiteral("broken.har"), text);
    QVERIFY(!schemaProblem(broken).isEmpty());
    QByteArray custom = read(har);
    custom.replace("\"cache\": {}", "\"cache\": {}, \"kyr\": 1");
    QVERIFY(!schemaProblem(write(QStringLiteral("custom.har"), custom)).isEmpty());
}

void KyrHarTest::aHarFromAnotherToolImportsWithItsGuesses() {
    // As a browser writes it: no connection ids, whole-millisecond times, a
    // decoded body with its Content-Encoding and old Content-Length, HTTP/2.
    const QByteArray har = R"({"log":{"version":"1.2","creator":{"name":"WebTool","version":"9"},
"entries":[
 {"startedDateTime":"2026-03-05T10:07:03.120+01:00","time":3,
  "request":{"method":"POST","url":"http://127.0.0.5:8080/xmlrq","httpVersion":"HTTP/1.1",
   "cookies":[],"headers":[{"name":"Host","value":"127.0.0.5:8080"},
   {"name":"Content-Type","value":"text/xml"}],"queryString":[],
   "postData":{"mimeType":"text/xml","text":"<request id=\"G1\" password=\"secret\"/>"},
   "headersSize":-1,"bodySize":37},
  "response":{"status":200,"statusText":"OK","httpVersion":"h2","cookies":[],
   "headers":[{"name":"Content-Encoding","value":"gzip"},{"name":"Content-Length","value":"9"}],
   "content":{"size":20,"mimeType":"text/xml","text":"PHJlc3BvbnNlIGlkPSJHMSIvPg==",
    "encoding":"base64"},"redirectURL":"","headersSize":-1,"bodySize":9},
  "cache":{},"timings":{"send":0,"wait":2,"receive":1}}]}})";
    const QString in = write(QStringLiteral("tool.har"), har);
    const QString out = m_dir.filePath(QStringLiteral("tool.jsonl"));
    const auto run = runKyr({QStringLiteral("import"), in, QStringLiteral("--out"), out});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains(QStringLiteral("(rebuilt from its entries)")));
    for (const char* guess :
         {"guessed: entries without \"connection\" taken as one connection per device",
          "guessed: Content-Length added where the HAR had none",
          "guessed: Content-Length set from the body where the HAR's did not match it",
          "guessed: answers' Content-Encoding and Transfer-Encoding left out",
          "guessed: HTTP version \"h2\" written as HTTP/1.1"}) {
        QVERIFY2(run.err.contains(QString::fromUtf8(guess)), qPrintable(run.err));
    }
    const QList<QByteArray> lines = read(out).split('\n');
    QCOMPARE(lines.size(), 7);  // header, connect, connected, tx, rx, closed, ""
    QCOMPARE(lines[0],
             QByteArray("{\"kyr_transcript\":1,\"created\":\"2026-03-05T09:07:03.120Z\",\"tool\":"
                        "\"kyr import 0.0.25 from a HAR by WebTool 9\",\"device\":"
                        "\"127.0.0.5:8080\"}"));
    std::string error;
    const auto tx = kyr::ParseRecordLine(lines[3].toStdString(), error);
    const auto rx = kyr::ParseRecordLine(lines[4].toStdString(), error);
    QVERIFY2(tx && rx, error.c_str());
    QCOMPARE(tx->data, std::string("POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.5:8080\r\nContent-Type: "
                                   "text/xml\r\nContent-Length: 36\r\n\r\n<request id=\"G1\" "
                                   "password=\"******\"/>"));
    QCOMPARE(rx->data, std::string("HTTP/1.1 200 OK\r\nContent-Length: 19\r\n\r\n"
                                   "<response id=\"G1\"/>"));
    QCOMPARE(rx->tUs, 3000);
    QCOMPARE(rx->time, std::string("2026-03-05T09:07:03.123Z"));
}

void KyrHarTest::badHarFilesAreRefusedWithThePlace_data() {
    QTest::addColumn<QByteArray>("har");
    QTest::addColumn<QString>("error");
    QTest::newRow("broken JSON") << QByteArray("{\"log\": [")
                                 << QStringLiteral("not a HAR file: broken JSON at byte 10");
    QTest::newRow("broken inside an entry")
        << QByteArray("{\"log\":{\"entries\":[{\"request\":{\"url\" \"x\"}}]}}")
        << QStringLiteral("not a HAR file: broken JSON at byte 40");
    QTest::newRow("an entry that is no object")
        << QByteArray("{\"log\":{\"entries\":[{\"startedDateTime\":\"x\"},7]}}")
        << QStringLiteral("entry 2: not an object");
    QTest::newRow("kyr lines that are no lines")
        << QByteArray("{\"log\":{\"entries\":[],\"_kyr\":{\"lines\":[\"a\",{}]}}}")
        << QStringLiteral("log._kyr.lines holds something that is not a line");
    QTest::newRow("no entries") << QByteArray("{\"log\":{}}")
                                << QStringLiteral("not a HAR file: no log.entries");
    QTest::newRow("deep") << (QByteArray("{\"a\":") + QByteArray(100000, '['))
                          << QStringLiteral("not a HAR file: nested more than 64 levels deep");
    QTest::newRow("no url")
        << QByteArray(
               "{\"log\":{\"entries\":[{\"startedDateTime\":\"2026-03-05T09:07:03Z\","
               "\"request\":{\"method\":\"POST\"}}]}}")
        << QStringLiteral("entry 1: request.url is not an absolute URL");
    QTest::newRow("bad time") << QByteArray(
                                     "{\"log\":{\"entries\":[{},{\"startedDateTime\":\"yesterday\","
                                     "\"request\":{}}]}}")
                              << QStringLiteral("entry 1: no request");
    QTest::newRow("bad base64")
        << QByteArray(
               "{\"log\":{\"entries\":[{\"startedDateTime\":\"2026-03-05T09:07:03Z\","
               "\"request\":{\"url\":\"http://h/x\"},\"response\":{\"status\":200,"
               "\"content\":{\"text\":\"@@\",\"encoding\":\"base64\"}}}]}}")
        << QStringLiteral("entry 1: response.content.text is not base64");
    QTest::newRow("a status past any integer")
        << QByteArray(
               "{\"log\":{\"entries\":[{\"startedDateTime\":\"2026-03-05T09:07:03Z\","
               "\"request\":{\"url\":\"http://h/x\"},\"response\":{\"status\":2e68}}]}}")
        << QStringLiteral("entry 1: response.status is not an HTTP status (100 to 999)");
    QTest::newRow("timings past any integer")
        << QByteArray(
               "{\"log\":{\"entries\":[{\"startedDateTime\":\"2026-03-05T09:07:03Z\","
               "\"request\":{\"url\":\"http://h/x\"},\"timings\":{\"wait\":1e300}}]}}")
        << QStringLiteral("entry 1: the timings add up to more than a day");
}

void KyrHarTest::badHarFilesAreRefusedWithThePlace() {
    QFETCH(QByteArray, har);
    QFETCH(QString, error);
    const QString in = write(QStringLiteral("bad.har"), har);
    const QString out = m_dir.filePath(QStringLiteral("bad.jsonl"));
    const auto run = runKyr({QStringLiteral("import"), in, QStringLiteral("--out"), out});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err.trimmed(), QStringLiteral("kyr import: ") + in + QStringLiteral(": ") + error);
    QVERIFY(!QFile::exists(out));
}

}  // namespace

QTEST_GUILESS_MAIN(KyrHarTest)
#include "kyr_har_test.moc"
