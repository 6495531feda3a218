// What kyr serve answers with: a transcript indexed as it is read, its
// answers read back from the file when asked for (or held, from a pipe).

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "kyr/key_reader.h"
#include "kyr/recorded_device.h"
#include "transcript/transcript_line.h"

using kyr::Direction;
using kyr::Record;
using kyr::cli::KeyOfMessage;
using kyr::cli::RecordedDevice;

class RecordedDeviceTest : public QObject {
    Q_OBJECT
  private slots:
    void answersComeBackAsRecorded_data();
    void answersComeBackAsRecorded();
    void aFileChangedSinceIsNotAnsweredFrom();
    void aBadFileIsRefusedWithItsPlace();
};

namespace {

std::string Request(const std::string& id) {
    const std::string body = "<request id=\"" + id + "\" command=\"get\" category=\"status\"/>";
    return "POST /xmlrq HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

kyr::cli::MessageKey KeyOf(const std::string& id) {
    return KeyOfMessage(QByteArray::fromStdString(Request(id)));
}

// Two segments. The first: G1 answered in two pieces on connection 1, G2 on
// connection 2 and then closed by the device, G1 again. The second: G3.
std::string Transcript() {
    std::string text;
    std::uint64_t seq = 0;
    const auto put = [&](std::uint64_t conn, Direction dir, std::string data, std::int64_t t) {
        Record r;
        r.seq = ++seq;
        r.tUs = t;
        r.time.assign(1, 't');
        r.conn = conn;
        r.dir = dir;
        (dir == Direction::Event ? r.event : r.data) = std::move(data);
        text += kyr::RecordLine(r);
    };
    text += kyr::HeaderLine({1, "c", "t", "127.0.0.1:1"});
    put(1, Direction::Tx, Request("G1"), 100);
    put(2, Direction::Tx, Request("G2"), 110);
    put(1, Direction::Rx, "one-", 120);
    put(2, Direction::Rx, "two", 130);
    put(1, Direction::Rx, "piece", 150);
    put(2, Direction::Event, "closed by peer", 160);
    put(1, Direction::Tx, Request("G1"), 200);
    put(1, Direction::Rx, "again", 210);
    text += kyr::HeaderLine({1, "c", "t", "127.0.0.1:1"});
    seq = 0;
    put(1, Direction::Tx, Request("G3"), 5);
    put(1, Direction::Rx, "three", 9);
    return text;
}

std::string Pieces(const RecordedDevice::Answer& a) {
    std::string out;
    for (const kyr::Arrival& p : a.pieces) {
        out += p.bytes + "@" + std::to_string(p.tUs) + " ";
    }
    return out + (a.closeAfter ? "closed" : "open");
}

}  // namespace

void RecordedDeviceTest::answersComeBackAsRecorded_data() {
    QTest::addColumn<bool>("fromPipe");
    QTest::newRow("a file: read back") << false;
    QTest::newRow("a pipe: held") << true;
}

void RecordedDeviceTest::answersComeBackAsRecorded() {
    QFETCH(bool, fromPipe);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("t.jsonl")).toStdString();
    const std::string text = Transcript();
    std::thread writer;
    if (fromPipe) {
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
        writer = std::thread([&] {
            QFile f(QString::fromStdString(path));
            if (f.open(QIODevice::WriteOnly)) {
                f.write(text.data(), static_cast<qint64>(text.size()));
            }
        });
    } else {
        QFile f(QString::fromStdString(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    RecordedDevice device;
    kyr::TranscriptError error;
    bool cutShort = true;
    const bool loaded = device.Load(path, {}, error, cutShort);
    if (writer.joinable()) {
        writer.join();
    }
    QVERIFY2(loaded, error.Text().c_str());
    QVERIFY(!cutShort);
    QCOMPARE(device.Segments(), 2U);
    QCOMPARE(device.ExchangeCount(), 4U);
    RecordedDevice::Cursor cursor = device.NewCursor();
    QCOMPARE(Pieces(device.AnswerFor(KeyOf("G1"), cursor)), std::string("one-@20 piece@50 open"));
    QCOMPARE(Pieces(device.AnswerFor(KeyOf("G2"), cursor)), std::string("two@20 closed"));
    const RecordedDevice::Answer again = device.AnswerFor(KeyOf("G1"), cursor);
    QCOMPARE(again.exchange, 3U);
    QCOMPARE(Pieces(again), std::string("again@10 open"));
    QVERIFY(!device.AnswerFor(KeyOf("G1"), cursor).found);
    // Another cursor starts from the beginning.
    RecordedDevice::Cursor other = device.NewCursor();
    QCOMPARE(device.AnswerFor(KeyOf("G1"), other).exchange, 1U);
    QCOMPARE(device.NeverAskedFor(),
             std::vector<QString>{QStringLiteral("exchange 4 G3 get/status (segment 2)")});
}

// The index points into the file: one rewritten meanwhile gives no answer
// rather than the wrong bytes.
void RecordedDeviceTest::aFileChangedSinceIsNotAnsweredFrom() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.jsonl"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const std::string text = Transcript();
    f.write(text.data(), static_cast<qint64>(text.size()));
    f.close();
    RecordedDevice device;
    kyr::TranscriptError error;
    bool cutShort = false;
    QVERIFY(device.Load(path.toStdString(), {}, error, cutShort));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(static_cast<qsizetype>(text.size()), 'x'));
    f.close();
    RecordedDevice::Cursor cursor = device.NewCursor();
    QVERIFY(!device.AnswerFor(KeyOf("G1"), cursor).found);
}

void RecordedDeviceTest::aBadFileIsRefusedWithItsPlace() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.jsonl"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(kyr::HeaderLine({1, "c", "t", "127.0.0.1:1"})) + "{no\n");
    f.close();
    RecordedDevice device;
    kyr::TranscriptError error;
    bool cutShort = false;
    QVERIFY(!device.Load(path.toStdString(), {}, error, cutShort));
    QCOMPARE(QString::fromStdString(error.Text()), path + QStringLiteral(":2: not valid JSON"));
}

QTEST_GUILESS_MAIN(RecordedDeviceTest)
#include "recorded_device_test.moc"
