#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "kyr_process.h"
#include "transcript/transcript_reader.h"
#include "transcript/transcript_writer.h"

using kyr::cli::test::kKyrPatience;
using kyr::cli::test::KyrProcess;
using kyr::cli::test::runKyr;

namespace {

kyr::Record Bytes(std::uint64_t seq, std::int64_t t, kyr::Direction dir, const QByteArray& data) {
    return kyr::Record{seq, t,   "2026-03-05T09:07:03." + std::to_string(seq) + "00Z",
                       1,   dir, data.toStdString(),
                       {}};
}

kyr::Record Event(std::uint64_t seq, std::int64_t t, const char* text) {
    return kyr::Record{seq, t, std::string(1, 't'), 1, kyr::Direction::Event, {}, text};
}

bool WriteTranscript(const QString& path, const std::vector<kyr::Record>& records) {
    kyr::TranscriptWriter w;
    std::string error;
    if (!w.Open(path.toStdString(), kyr::TranscriptHeader{1, "c", "t", "d"}, error)) {
        return false;
    }
    for (const kyr::Record& r : records) {
        if (!w.Append(r)) {
            return false;
        }
    }
    return true;
}

QByteArray Request(const QByteArray& id) {
    const QByteArray body = "<request id=\"" + id + "\" command=\"add\" category=\"groom\"/>";
    return "POST /xmlrq HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

QByteArray Answer(const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
           body;
}

}  // namespace

class KyrCliTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void badUseAndBadInputExitWithTwo_data();
    void badUseAndBadInputExitWithTwo();
    void everyCommandHasHelp_data();
    void everyCommandHasHelp();
    void showPrintsTheChosenRecordsWithHexAndXml();
    void serveKeepsTheOrderPerIdAndSaysWhatItCannotAnswer();
    void serveHangsUpWhereTheDeviceDid();
    void recordEndsOpenConnectionsWhenStopped();

  private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void KyrCliTest::initTestCase() {
    QVERIFY(WriteTranscript(
        file(QStringLiteral("show.jsonl")),
        {Event(1, 0, "connect"),
         Bytes(2, 500, kyr::Direction::Tx, "POST / HTTP/1.1\r\n\r\n<request id=\"A\"/>"),
         Bytes(3, 1500, kyr::Direction::Rx,
               "HTTP/1.1 200 OK\r\n\r\n<response id=\"A\"><x/></response>")}));
    QFile bad(file(QStringLiteral("bad.jsonl")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(
        "{\"kyr_transcript\":1,\"created\":\"c\",\"tool\":\"t\",\"device\":\"d\"}\nnot json\n");
}

void KyrCliTest::badUseAndBadInputExitWithTwo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    const QString t = file(QStringLiteral("show.jsonl"));
    const QString bad = file(QStringLiteral("bad.jsonl"));
    const QString out = file(QStringLiteral("unused.jsonl"));
    QTest::newRow("no command") << QStringList{} << QStringLiteral("Usage: kyr COMMAND");
    QTest::newRow("unknown command")
        << QStringList{QStringLiteral("nope")} << QStringLiteral("kyr: unknown command 'nope'");
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("show"), QStringLiteral("--bogus")}
        << QStringLiteral("kyr show: Unknown option 'bogus'. (see 'kyr show --help')");
    QTest::newRow("record without options")
        << QStringList{QStringLiteral("record")}
        << QStringLiteral("kyr record: --listen, --to and --out are all needed");
    QTest::newRow("record, not host:port") << QStringList{QStringLiteral("record"),
                                                          QStringLiteral("--listen"),
                                                          QStringLiteral("x"),
                                                          QStringLiteral("--to"),
                                                          QStringLiteral("127.0.0.1:1"),
                                                          QStringLiteral("--out"),
                                                          out}
                                           << QStringLiteral("kyr record: 'x' is not HOST:PORT");
    QTest::newRow("record, unwritable file")
        << QStringList{QStringLiteral("record"),
                       QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1:0"),
                       QStringLiteral("--to"),
                       QStringLiteral("127.0.0.1:1"),
                       QStringLiteral("--out"),
                       QStringLiteral("/nonexistent-dir/t.jsonl")}
        << QStringLiteral("kyr record: /nonexistent-dir/t.jsonl: No such file or directory");
    QTest::newRow("serve without --listen")
        << QStringList{QStringLiteral("serve"), t}
        << QStringLiteral("kyr serve: --listen HOST:PORT is needed");
    QTest::newRow("serve on a name, not an address")
        << QStringList{QStringLiteral("serve"), t, QStringLiteral("--listen"),
                       QStringLiteral("localhost:0")}
        << QStringLiteral(
               "kyr serve: cannot listen on localhost:0: 'localhost' is not an IP address");
    QTest::newRow("serve, unknown pace")
        << QStringList{QStringLiteral("serve"),    t,
                       QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                       QStringLiteral("--pace"),   QStringLiteral("fast")}
        << QStringLiteral("kyr serve: --pace takes 'recorded', not 'fast'");
    QTest::newRow("serve, not a transcript")
        << QStringList{QStringLiteral("serve"), bad, QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1:0")}
        << QStringLiteral("kyr serve: ") + bad + QStringLiteral(":2: not valid JSON");
    QTest::newRow("show without a file")
        << QStringList{QStringLiteral("show")}
        << QStringLiteral("kyr show: one transcript FILE is needed");
    QTest::newRow("show, missing file")
        << QStringList{QStringLiteral("show"), QStringLiteral("/nonexistent-dir/t.jsonl")}
        << QStringLiteral(
               "kyr show: /nonexistent-dir/t.jsonl: cannot be read: No such file or directory");
    QTest::newRow("show, unknown direction")
        << QStringList{QStringLiteral("show"), t, QStringLiteral("--only"), QStringLiteral("up")}
        << QStringLiteral("kyr show: --only takes tx or rx, not 'up'");
    QTest::newRow("diff with one file")
        << QStringList{QStringLiteral("diff"), t}
        << QStringLiteral("kyr diff: two transcripts A and B are needed");
    QTest::newRow("diff, not a transcript")
        << QStringList{QStringLiteral("diff"), t, bad}
        << QStringLiteral("kyr diff: ") + bad + QStringLiteral(":2: not valid JSON");
    QTest::newRow("resend without --to") << QStringList{QStringLiteral("resend"), t}
                                         << QStringLiteral("kyr resend: --to HOST:PORT is needed");
    QTest::newRow("resend, zero timeout")
        << QStringList{QStringLiteral("resend"),    t,
                       QStringLiteral("--to"),      QStringLiteral("127.0.0.1:1"),
                       QStringLiteral("--timeout"), QStringLiteral("0")}
        << QStringLiteral("kyr resend: --timeout takes milliseconds above 0");
}

void KyrCliTest::badUseAndBadInputExitWithTwo() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const auto run = runKyr(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(error), qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QVERIFY(!QFile::exists(file(QStringLiteral("unused.jsonl"))));
}

void KyrCliTest::everyCommandHasHelp_data() {
    QTest::addColumn<QString>("command");
    for (const char* c : {"record", "serve", "resend", "diff", "show"}) {
        QTest::newRow(c) << QString::fromLatin1(c);
    }
}

void KyrCliTest::everyCommandHasHelp() {
    QFETCH(QString, command);
    const auto run = runKyr({command, QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(
        run.out.startsWith(QStringLiteral("Usage: kyr ") + command + QStringLiteral(" [options]")),
        qPrintable(run.out));
    QVERIFY(run.out.contains(QStringLiteral("-h, --help")));
    const auto overview = runKyr({QStringLiteral("--help")});
    QCOMPARE(overview.exitCode, 0);
    QVERIFY(overview.out.contains(QStringLiteral("  ") + command + QLatin1Char(' ')));
}

void KyrCliTest::showPrintsTheChosenRecordsWithHexAndXml() {
    const QString t = file(QStringLiteral("show.jsonl"));
    const auto run =
        runKyr({QStringLiteral("show"), t, QStringLiteral("--only"), QStringLiteral("rx"),
                QStringLiteral("--hex"), QStringLiteral("--xml")});
    QCOMPARE(run.exitCode, 0);
    const QString expected =
        QStringLiteral("transcript ") + t +
        QStringLiteral(
            "\n"
            "segment 1, line 1: device d, tool t, created c\n"
            "#3  2026-03-05T09:07:03.300Z  +1.000 ms  conn 1  rx  51 B  response A\n"
            "  | HTTP/1.1 200 OK\\r\\n\n"
            "  | \\r\\n\n"
            "  | <response id=\"A\"><x/></response>\n"
            "  0000  48 54 54 50 2f 31 2e 31 20 32 30 30 20 4f 4b 0d  HTTP/1.1 200 OK.\n"
            "  0010  0a 0d 0a 3c 72 65 73 70 6f 6e 73 65 20 69 64 3d  ...<response id=\n"
            "  0020  22 41 22 3e 3c 78 2f 3e 3c 2f 72 65 73 70 6f 6e  \"A\"><x/></respon\n"
            "  0030  73 65 3e                                         se>\n"
            "  xml:\n"
            "    <response id=\"A\">\n"
            "      <x/>\n"
            "    </response>\n") +
        t + QStringLiteral(": 1 segment, 3 records\n");
    QCOMPARE(run.out, expected);
    const auto all = runKyr({QStringLiteral("show"), t});
    QVERIFY(all.out.contains(
        QStringLiteral("#1  t  +0.000 ms  conn 1  event  connect\n"
                       "#2  2026-03-05T09:07:03.200Z  +0.500 ms  conn 1  tx  36 B  request A\n")));
}

void KyrCliTest::serveKeepsTheOrderPerIdAndSaysWhatItCannotAnswer() {
    const QByteArray first = Answer("<response id=\"A\" n=\"1\"/>");
    const QByteArray second = Answer("<response id=\"A\" n=\"2\"/>");
    const QString t = file(QStringLiteral("serve.jsonl"));
    QVERIFY(WriteTranscript(
        t, {Bytes(1, 0, kyr::Direction::Tx, Request("A")), Bytes(2, 10, kyr::Direction::Rx, first),
            Bytes(3, 20, kyr::Direction::Tx, Request("A")),
            Bytes(4, 30, kyr::Direction::Rx, second.left(5)),
            Bytes(5, 40, kyr::Direction::Rx, second.mid(5))}));
    KyrProcess serve;
    QVERIFY(serve.start({QStringLiteral("serve"), t, QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:0"), QStringLiteral("--pace"),
                         QStringLiteral("recorded")}));
    QTcpSocket client;
    QByteArray got;
    connect(&client, &QTcpSocket::readyRead, this, [&] { got += client.readAll(); });
    client.connectToHost(QStringLiteral("127.0.0.1"), serve.port());
    QVERIFY(client.waitForConnected(kKyrPatience));
    client.write(Request("A") + Request("A") + Request("Z"));
    const QByteArray notFound =
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 114\r\nConnection: "
        "keep-alive\r\n\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"Z\" "
        "status=\"error\" reason=\"not in transcript\">\r\n</response>\r\n";
    const QByteArray expected = first + second + notFound;
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), expected.size(), kKyrPatience);
    QCOMPARE(got, expected);
    // A request the transcript lacks makes the run fail, as a strict mock.
    QCOMPARE(serve.terminate(), 1);
    const QStringList lines = serve.out().trimmed().split(u'\n');
    QCOMPARE(lines.mid(1),
             (QStringList{
                 QStringLiteral("conn 1 A add/groom: recorded exchange 1, 1 piece(s)"),
                 QStringLiteral("conn 1 A add/groom: recorded exchange 2, 2 piece(s)"),
                 QStringLiteral("conn 1 Z add/groom: not in transcript"),
                 QStringLiteral("summary: 2 exchange(s) played, 1 request(s) not in the "
                                "transcript, 0 recorded exchange(s) never asked for"),
                 QStringLiteral("not in transcript: conn 1 Z add/groom"),
             }));
}

void KyrCliTest::serveHangsUpWhereTheDeviceDid() {
    const QByteArray answer = Answer("<response id=\"A\"/>");
    const QString t = file(QStringLiteral("hangup.jsonl"));
    QVERIFY(WriteTranscript(
        t, {Bytes(1, 0, kyr::Direction::Tx, Request("A")), Bytes(2, 10, kyr::Direction::Rx, answer),
            Event(3, 20, "closed by peer"), Event(4, 21, "closed")}));
    KyrProcess serve;
    QVERIFY(serve.start(
        {QStringLiteral("serve"), t, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")}));
    QTcpSocket client;
    QByteArray got;
    connect(&client, &QTcpSocket::readyRead, this, [&] { got += client.readAll(); });
    client.connectToHost(QStringLiteral("127.0.0.1"), serve.port());
    QVERIFY(client.waitForConnected(kKyrPatience));
    client.write(Request("A"));
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, kKyrPatience);
    QCOMPARE(got, answer);
    QCOMPARE(serve.terminate(), 0);
    QVERIFY(serve.out().contains(
        QStringLiteral("conn 1 A add/groom: recorded exchange 1, 1 piece(s), then closed\n")));
}

void KyrCliTest::recordEndsOpenConnectionsWhenStopped() {
    QTcpServer device;
    QVERIFY(device.listen(QHostAddress::LocalHost, 0));
    const QString t = file(QStringLiteral("stopped.jsonl"));
    KyrProcess record;
    QVERIFY(record.start({QStringLiteral("record"), QStringLiteral("--listen"),
                          QStringLiteral("127.0.0.1:0"), QStringLiteral("--to"),
                          QStringLiteral("127.0.0.1:%1").arg(device.serverPort()),
                          QStringLiteral("--out"), t}));
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), record.port());
    QVERIFY(client.waitForConnected(kKyrPatience));
    QVERIFY(device.waitForNewConnection(kKyrPatience));
    client.write(Request("A"));
    QTcpSocket* far = device.nextPendingConnection();
    QTRY_COMPARE_WITH_TIMEOUT(far->bytesAvailable(), qint64{Request("A").size()}, kKyrPatience);
    QCOMPARE(record.terminate(), 0);
    const kyr::TranscriptReadResult r = kyr::ReadTranscriptFile(t.toStdString());
    QVERIFY(r.ok);
    std::vector<std::string> events;
    for (const kyr::Record& rec : r.transcript.records) {
        events.push_back(rec.dir == kyr::Direction::Event ? rec.event : "bytes");
    }
    QCOMPARE(events, (std::vector<std::string>{"connect", "connected", "bytes", "closed"}));
}

QTEST_GUILESS_MAIN(KyrCliTest)
#include "kyr_cli_test.moc"
