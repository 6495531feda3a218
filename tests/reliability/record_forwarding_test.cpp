#include <QCryptographicHash>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "kyr_process.h"
#include "proc_status.h"
#include "transcript/exchanges.h"
#include "transcript/http_stream_framer.h"
#include "transcript/transcript_reader.h"

using kyr::cli::test::kKyrPatience;
using kyr::cli::test::KyrProcess;

namespace {

QByteArray Request(const QByteArray& id) {
    const QByteArray body = "<request id=\"" + id + "\" command=\"add\" category=\"groom\"/>\r\n";
    return "POST /xmlrq HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

QByteArray Answer(const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
           body;
}

// Every byte value, in a pattern that never repeats within a few bytes.
QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    }
    return bytes;
}

// A device on loopback: answers each whole request with answerFor(request),
// written whole or one byte per write; keeps what each connection sent it.
class AnsweringDevice : public QObject {
  public:
    using AnswerFor = std::function<QByteArray(const QByteArray& request)>;
    AnsweringDevice(AnswerFor answerFor, bool bytePerWrite)
        : m_answerFor(std::move(answerFor)), m_bytePerWrite(bytePerWrite) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                Serve(s);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    std::size_t connections() const { return m_received.size(); }
    const QByteArray& received(std::size_t i) const { return *m_received[i]; }

  private:
    void Serve(QTcpSocket* s) {
        s->setParent(this);
        auto received = std::make_shared<QByteArray>();
        auto framer = std::make_shared<kyr::HttpStreamFramer>();
        auto pending = std::make_shared<QByteArray>();
        m_received.push_back(received);
        connect(s, &QTcpSocket::readyRead, this, [=, this] {
            const QByteArray bytes = s->readAll();
            *received += bytes;
            *pending += bytes;
            const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            for (const auto& m : framer->Feed(view)) {
                const qsizetype size = static_cast<qsizetype>(m.size);
                Write(s, m_answerFor(pending->left(size)));
                pending->remove(0, size);
            }
        });
    }
    void Write(QTcpSocket* s, const QByteArray& answer) {
        if (!m_bytePerWrite) {
            s->write(answer);
            return;
        }
        for (const char c : answer) {
            s->write(&c, 1);
            s->flush();
        }
    }

    QTcpServer m_server;
    AnswerFor m_answerFor;
    bool m_bytePerWrite;
    std::vector<std::shared_ptr<QByteArray>> m_received;
};

// A client on loopback collecting everything it is sent.
struct Client {
    QTcpSocket socket;
    QByteArray received;
    explicit Client(quint16 port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket,
                         [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
};

QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Both directions of one connection as the transcript holds them.
struct RecordedSides {
    QByteArray tx;
    QByteArray rx;
};

std::map<std::uint64_t, RecordedSides> ReadSides(const QString& path) {
    std::map<std::uint64_t, RecordedSides> sides;
    const kyr::TranscriptReadResult r = kyr::ReadTranscriptFile(path.toStdString());
    if (!r.ok) {
        qWarning("%s", r.error.Text().c_str());
        return sides;
    }
    for (const kyr::Record& rec : r.transcript.records) {
        const QByteArray data = QByteArray::fromStdString(rec.data);
        if (rec.dir == kyr::Direction::Tx) {
            sides[rec.conn].tx += data;
        } else if (rec.dir == kyr::Direction::Rx) {
            sides[rec.conn].rx += data;
        }
    }
    return sides;
}

}  // namespace

class RecordForwardingTest : public QObject {
    Q_OBJECT
  private slots:
    void aFiftyMegabyteAnswerPassesUnchangedInBoundedMemory();
    void bytesOnePerWriteAndPipelinedRequests();
    void aHundredConnectionsAtOnce();

  private:
    // Each recording to a file of its own: kyr record never replaces one unasked.
    bool startRecord(KyrProcess& record, quint16 devicePort) {
        m_transcript = m_dir.filePath(QStringLiteral("t%1.jsonl").arg(++m_recordings));
        return record.start({QStringLiteral("record"), QStringLiteral("--listen"),
                             QStringLiteral("127.0.0.1:0"), QStringLiteral("--to"),
                             QStringLiteral("127.0.0.1:%1").arg(devicePort),
                             QStringLiteral("--out"), m_transcript});
    }
    QTemporaryDir m_dir;
    int m_recordings = 0;
    QString m_transcript;
};

void RecordForwardingTest::aFiftyMegabyteAnswerPassesUnchangedInBoundedMemory() {
    const QByteArray big = Answer(Pattern(50'000'000));
    AnsweringDevice device([&](const QByteArray&) { return big; }, false);
    KyrProcess record;
    QVERIFY(startRecord(record, device.port()));
    Client client(record.port());
    QVERIFY(client.socket.waitForConnected(kKyrPatience));
    client.socket.write(Request("G1002"));
    QVERIFY(QTest::qWaitFor([&] { return client.received.size() >= big.size(); }, 120000));
    QCOMPARE(client.received.size(), big.size());
    QCOMPARE(Sha256(client.received), Sha256(big));
    const qint64 peakKb = kyr::test::ProcessStatusKiB(record.pid(), "VmHWM");
    client.socket.disconnectFromHost();
    QCOMPARE(record.terminate(), 0);

    const auto sides = ReadSides(m_transcript);
    QCOMPARE(sides.size(), std::size_t{1});
    QCOMPARE(Sha256(sides.at(1).rx), Sha256(big));
    QCOMPARE(sides.at(1).tx, Request("G1002"));
#if !defined(__SANITIZE_ADDRESS__)
    // The answer is never held whole: far less than its 50 MB (and its
    // 67 MB of base64) is ever resident. Sanitizers keep freed memory.
    QVERIFY2(peakKb > 0 && peakKb < 40 * 1024, qPrintable(QString::number(peakKb)));
#else
    Q_UNUSED(peakKb);
#endif
}

void RecordForwardingTest::bytesOnePerWriteAndPipelinedRequests() {
    int answered = 0;
    AnsweringDevice device(
        [&](const QByteArray& request) {
            return Answer("<response n=\"" + QByteArray::number(++answered) + "\">" +
                          Sha256(request) + "</response>");
        },
        true);
    KyrProcess record;
    QVERIFY(startRecord(record, device.port()));
    Client client(record.port());
    QVERIFY(client.socket.waitForConnected(kKyrPatience));
    // One request a byte at a time, then twenty in one write.
    QByteArray sent;
    for (const char c : Request("G1000")) {
        client.socket.write(&c, 1);
        client.socket.flush();
        sent += c;
    }
    QByteArray twenty;
    for (int i = 0; i < 20; ++i) {
        twenty += Request("G" + QByteArray::number(1100 + i));
    }
    client.socket.write(twenty);
    sent += twenty;
    QByteArray expected;
    for (int n = 1; n <= 21; ++n) {
        const QByteArray one =
            n == 1 ? Request("G1000") : Request("G" + QByteArray::number(1098 + n));
        expected +=
            Answer("<response n=\"" + QByteArray::number(n) + "\">" + Sha256(one) + "</response>");
    }
    QVERIFY(
        QTest::qWaitFor([&] { return client.received.size() >= expected.size(); }, kKyrPatience));
    QCOMPARE(client.received, expected);
    QCOMPARE(device.received(0), sent);
    client.socket.disconnectFromHost();
    QCOMPARE(record.terminate(), 0);
    const auto sides = ReadSides(m_transcript);
    QCOMPARE(sides.at(1).tx, sent);
    QCOMPARE(sides.at(1).rx, expected);
}

void RecordForwardingTest::aHundredConnectionsAtOnce() {
    AnsweringDevice device(
        [](const QByteArray& request) { return Answer(Sha256(request) + Pattern(70'000)); }, false);
    KyrProcess record;
    QVERIFY(startRecord(record, device.port()));
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 100; ++i) {
        clients.push_back(std::make_unique<Client>(record.port()));
    }
    for (std::size_t i = 0; i < 100; ++i) {
        QVERIFY(clients[i]->socket.waitForConnected(kKyrPatience));
        clients[i]->socket.write(Request("C" + QByteArray::number(i)));
    }
    const auto expectedFor = [](std::size_t i) {
        return Answer(Sha256(Request("C" + QByteArray::number(i))) + Pattern(70'000));
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (std::size_t i = 0; i < 100; ++i) {
                if (clients[i]->received.size() < expectedFor(i).size()) {
                    return false;
                }
            }
            return true;
        },
        60000));
    for (std::size_t i = 0; i < 100; ++i) {
        QCOMPARE(clients[i]->received, expectedFor(i));
    }
    QCOMPARE(device.connections(), std::size_t{100});
    clients.clear();
    QCOMPARE(record.terminate(), 0);
    // Each connection its own number, both sides recorded whole.
    const auto sides = ReadSides(m_transcript);
    QCOMPARE(sides.size(), std::size_t{100});
    QSet<QByteArray> requests;
    for (const auto& [conn, s] : sides) {
        requests.insert(s.tx);
        QCOMPARE(s.rx.size(), expectedFor(0).size());
    }
    QCOMPARE(requests.size(), 100);
}

QTEST_GUILESS_MAIN(RecordForwardingTest)
#include "record_forwarding_test.moc"
