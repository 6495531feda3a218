// kyr serve and kyr record as programs: replays that rerun, a device asked
// for what a transcript lacks, files never emptied, and what hostile clients,
// devices, descriptor limits and unread output did to them.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "console_requests.h"
#include "kyr_process.h"
#include "proc_status.h"
#include "refused_port.h"
#include "sim_process.h"
#include "transcript/transcript_reader.h"
#include "transcript/transcript_writer.h"

using kyr::cli::test::kKyrPatience;
using kyr::cli::test::KyrProcess;
using kyr::cli::test::runKyr;
using kyr::sim::test::SimProcess;

namespace {

QByteArray Request(const QByteArray& id) {
    const QByteArray body = "<request id=\"" + id + "\" command=\"add\" category=\"groom\"/>";
    return "POST /xmlrq HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

QByteArray Answer(const QByteArray& id) {
    const QByteArray body = "<response id=\"" + id + "\" status=\"ok\"/>";
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
           body;
}

const QByteArray kNotInTranscriptZ =
    "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 114\r\nConnection: "
    "keep-alive\r\n\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"Z\" "
    "status=\"error\" reason=\"not in transcript\">\r\n</response>\r\n";

kyr::Record Bytes(std::uint64_t seq, kyr::Direction dir, const QByteArray& data) {
    return kyr::Record{seq, static_cast<std::int64_t>(seq) * 10, "t", 1, dir, data.toStdString(),
                       {}};
}

// One connection, requests for the ids and their answers in turn.
bool WriteExchanges(const QString& path, const QList<QByteArray>& ids) {
    kyr::TranscriptWriter w;
    std::string error;
    if (!w.Open(path.toStdString(), kyr::TranscriptHeader{1, "c", "t", "d"}, error)) {
        return false;
    }
    std::uint64_t seq = 0;
    for (const QByteArray& id : ids) {
        if (!w.Append(Bytes(++seq, kyr::Direction::Tx, Request(id))) ||
            !w.Append(Bytes(++seq, kyr::Direction::Rx, Answer(id)))) {
            return false;
        }
    }
    return true;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A plain socket, for what QTcpSocket cannot do: end only its sending, or
// stop reading on purpose.
class RawClient {
  public:
    // waitForConnect false: the connect is only begun (a server that accepts
    // nothing must not hold up the test until the kernel gives up).
    explicit RawClient(quint16 port, bool waitForConnect = true) {
        fd_ =
            ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (waitForConnect ? 0 : SOCK_NONBLOCK), 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    bool send(const QByteArray& bytes) {
        return ::send(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()),
                      MSG_NOSIGNAL) == bytes.size();
    }
    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }
    // Bytes taken by the kernel without waiting; 0 when it takes none now.
    qint64 sendSome(const QByteArray& bytes) {
        const ssize_t n = ::send(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        return n > 0 ? n : 0;
    }
    bool waitWritable(int ms) {
        pollfd p{fd_, POLLOUT, 0};
        return ::poll(&p, 1, ms) == 1;
    }
    // Everything until the peer ends its sending; ended says whether it did.
    QByteArray readToEnd(bool& ended) {
        QByteArray got;
        ended = false;
        const QDeadlineTimer deadline(kKyrPatience);
        while (!deadline.hasExpired()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) != 1) {
                break;
            }
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                ended = n == 0;
                break;
            }
            got.append(buffer, n);
        }
        return got;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// Sends and reads until `expected` bytes came back.
QByteArray Exchange(quint16 port, const QByteArray& requests, qsizetype expected) {
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!client.waitForConnected(kKyrPatience)) {
        return {};
    }
    client.write(requests);
    QByteArray got;
    const QDeadlineTimer deadline(kKyrPatience);
    while (got.size() < expected && !deadline.hasExpired() &&
           client.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        got += client.readAll();
    }
    return got;
}

QStringList ServeArgs(const QString& transcript, const QStringList& more = {}) {
    return QStringList{QStringLiteral("serve"), transcript, QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1:0")} +
           more;
}

QStringList RecordArgs(quint16 device, const QString& out, const QStringList& more = {}) {
    return QStringList{QStringLiteral("record"),
                       QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1:0"),
                       QStringLiteral("--to"),
                       QStringLiteral("127.0.0.1:%1").arg(device),
                       QStringLiteral("--out"),
                       out} +
           more;
}

// The port of a "kyr serve listening on 127.0.0.1:PORT (...)" line.
quint16 PortOf(const QString& line) {
    static const QRegularExpression listening(QStringLiteral(R"(listening on \S*:(\d+))"));
    return listening.match(line).captured(1).toUShort();
}

QStringList Lines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// User and system CPU time of a process so far, in clock ticks.
qint64 CpuTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray text = stat.readAll();
    // Fields after the command name in brackets, which may hold blanks.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return f.size() > 12 ? f[11].toLongLong() + f[12].toLongLong() : -1;
}

// A program whose stdout is a pipe read up to its first line, then never
// again (a `| head -1` that stays), and later closed.
class UnreadOutput {
  public:
    bool start(const QString& program, const QStringList& arguments) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        m_read = fds[0];
        const int write = fds[1];
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KYR_PASSWORD"), QStringLiteral("se cret"));
        m_process.setProcessEnvironment(env);
        m_process.setChildProcessModifier([write] { ::dup2(write, STDOUT_FILENO); });
        m_process.start();
        ::close(write);
        if (!m_process.waitForStarted(kKyrPatience)) {
            return false;
        }
        QByteArray first;
        char c = 0;
        pollfd p{m_read, POLLIN, 0};
        while (!first.endsWith('\n') && ::poll(&p, 1, kKyrPatience) == 1 &&
               ::read(m_read, &c, 1) == 1) {
            first += c;
        }
        m_port = PortOf(QString::fromUtf8(first));
        return m_port != 0;
    }
    ~UnreadOutput() {
        closeReader();
        m_process.kill();
        m_process.waitForFinished(kKyrPatience);
    }
    void closeReader() {
        if (m_read >= 0) {
            ::close(m_read);
            m_read = -1;
        }
    }
    quint16 port() const { return m_port; }
    QProcess& process() { return m_process; }

  private:
    QProcess m_process;
    int m_read = -1;
    quint16 m_port = 0;
};

// Sends requests n times on one connection, pipelined, and counts the answers.
int AnswersTo(quint16 port, const QByteArray& request, int n) {
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!client.waitForConnected(kKyrPatience)) {
        return 0;
    }
    client.write(request.repeated(n));
    QByteArray got;
    int answers = 0;
    while (answers < n && client.waitForReadyRead(kKyrPatience)) {
        got += client.readAll();
        answers = static_cast<int>(got.count("HTTP/1.1 "));
    }
    return answers;
}

}  // namespace

class ServeRecordTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void serveReplaysFromTheStartForEveryConnection();
    void serveSharedGoesOnWhereTheLastConnectionStopped();
    void servePlaysEverySegmentOfTheFile();
    void serveEndsWhenDoneAndNamesWhatWasNeverAskedFor();
    void serveFallthroughAsksTheDeviceAndRecordsIt();
    void serveAnswers400ToAHeadItCannotFrame_data();
    void serveAnswers400ToAHeadItCannotFrame();
    void aHalfClosedClientStillGetsItsAnswer_data();
    void aHalfClosedClientStillGetsItsAnswer();
    void recordRefusesAnExistingFileUnlessTold();
    void recordSaysWhenTheDeviceCannotBeReached();
    void serveListensOnIpv6Loopback();
    void anUnreadStdoutNeverHoldsUpServing_data();
    void anUnreadStdoutNeverHoldsUpServing();
    void theDescriptorLimitPausesAcceptingWithoutSpinning_data();
    void theDescriptorLimitPausesAcceptingWithoutSpinning();
    void serveStopsReadingAClientThatReadsNoAnswers();
    void recordBoundsTheRequestsWaitingForAnswers();

  private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    QString m_ab;
};

void ServeRecordTest::initTestCase() {
    m_ab = file(QStringLiteral("ab.jsonl"));
    QVERIFY(WriteExchanges(m_ab, {"A", "B"}));
}

void ServeRecordTest::serveReplaysFromTheStartForEveryConnection() {
    KyrProcess serve;
    QVERIFY(serve.start(ServeArgs(m_ab)));
    const QByteArray both = Request("A") + Request("B");
    const QByteArray expected = Answer("A") + Answer("B");
    // Twice in a row, as a rerun of the same replay.
    QCOMPARE(Exchange(serve.port(), both, expected.size()), expected);
    QCOMPARE(Exchange(serve.port(), both, expected.size()), expected);
    // Two consoles at once: both connected before either asks.
    QTcpSocket first;
    QTcpSocket second;
    for (QTcpSocket* s : {&first, &second}) {
        s->connectToHost(QStringLiteral("127.0.0.1"), serve.port());
        QVERIFY(s->waitForConnected(kKyrPatience));
    }
    QByteArray gotFirst;
    QByteArray gotSecond;
    connect(&first, &QTcpSocket::readyRead, this, [&] { gotFirst += first.readAll(); });
    connect(&second, &QTcpSocket::readyRead, this, [&] { gotSecond += second.readAll(); });
    first.write(Request("A"));
    second.write(both);
    first.write(Request("B"));
    QTRY_COMPARE_WITH_TIMEOUT(gotFirst, expected, kKyrPatience);
    QTRY_COMPARE_WITH_TIMEOUT(gotSecond, expected, kKyrPatience);
    QCOMPARE(serve.terminate(), 0);
    QVERIFY2(serve.out().contains(QStringLiteral(
                 "summary: 8 exchange(s) played, 0 request(s) not in the transcript, "
                 "0 recorded exchange(s) never asked for\n")),
             qPrintable(serve.out()));
}

void ServeRecordTest::serveSharedGoesOnWhereTheLastConnectionStopped() {
    KyrProcess serve;
    QVERIFY(serve.start(ServeArgs(m_ab, {QStringLiteral("--shared")})));
    QCOMPARE(Exchange(serve.port(), Request("A"), Answer("A").size()), Answer("A"));
    const QByteArray again = Exchange(serve.port(), Request("A") + Request("B"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(serve.out().contains(QStringLiteral("conn 2 B add/groom")),
                             kKyrPatience);
    QVERIFY(again.contains("reason=\"not in transcript\""));
    QCOMPARE(serve.terminate(), 1);
    const QStringList lines = Lines(serve.out());
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{QStringLiteral("summary: 2 exchange(s) played, 1 request(s) not in the "
                                         "transcript, 0 recorded exchange(s) never asked for"),
                          QStringLiteral("not in transcript: conn 2 A add/groom")}));
}

// Two recordings one after another in one file (as --append leaves it): both are played.
void ServeRecordTest::servePlaysEverySegmentOfTheFile() {
    const QString first = file(QStringLiteral("seg1.jsonl"));
    const QString second = file(QStringLiteral("seg2.jsonl"));
    QVERIFY(WriteExchanges(first, {"A"}));
    QVERIFY(WriteExchanges(second, {"B", "A"}));
    const QString both = file(QStringLiteral("segments.jsonl"));
    QFile out(both);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(ReadAll(first) + ReadAll(second));
    out.close();
    KyrProcess serve;
    QVERIFY(serve.start(ServeArgs(both)));
    QVERIFY2(serve.out().startsWith(
                 QStringLiteral("kyr serve listening on 127.0.0.1:%1 (3 recorded exchanges; %2: "
                                "all 2 segments)\n")
                     .arg(serve.port())
                     .arg(both)),
             qPrintable(serve.out()));
    const QByteArray expected = Answer("A") + Answer("B") + Answer("A");
    QCOMPARE(Exchange(serve.port(), Request("A") + Request("B") + Request("A"), expected.size()),
             expected);
    QCOMPARE(serve.terminate(), 0);
    QVERIFY2(serve.out().contains(QStringLiteral("conn 1 A add/groom: recorded exchange 3, 1 "
                                                 "piece(s)\n")),
             qPrintable(serve.out()));
}

void ServeRecordTest::serveEndsWhenDoneAndNamesWhatWasNeverAskedFor() {
    QProcess serve;
    serve.start(QStringLiteral(KYR_EXE), ServeArgs(m_ab, {QStringLiteral("--exit-when-done")}));
    QVERIFY(serve.waitForReadyRead(kKyrPatience));
    const QString first = QString::fromUtf8(serve.readLine());
    const quint16 port = PortOf(first);
    QVERIFY2(port != 0, qPrintable(first));
    QCOMPARE(Exchange(port, Request("A"), Answer("A").size()), Answer("A"));
    // No signal: the last client leaving ends it.
    QVERIFY(serve.waitForFinished(kKyrPatience));
    QCOMPARE(serve.exitCode(), 0);
    QCOMPARE(Lines(QString::fromUtf8(serve.readAllStandardOutput())),
             (QStringList{QStringLiteral("conn 1 A add/groom: recorded exchange 1, 1 piece(s)"),
                          QStringLiteral("summary: 1 exchange(s) played, 0 request(s) not in the "
                                         "transcript, 1 recorded exchange(s) never asked for"),
                          QStringLiteral("never asked for: exchange 2 B add/groom")}));
}

void ServeRecordTest::serveFallthroughAsksTheDeviceAndRecordsIt() {
    SimProcess sim;
    QVERIFY(sim.start({}, QStringLiteral("se cret")));
    const QString fresh = file(QStringLiteral("new.jsonl"));
    KyrProcess serve;
    QVERIFY(serve.start(ServeArgs(
        m_ab, {QStringLiteral("--fallthrough"), QStringLiteral("127.0.0.1:%1").arg(sim.port()),
               QStringLiteral("--record-new"), fresh})));
    const QByteArray login =
        kyr::sim::test::frameRequest(kyr::sim::test::loginBody("Admin", "se cret"), serve.port());
    // The recorded answer first, then the simulator's, in the order asked.
    QTcpSocket client;
    QByteArray got;
    connect(&client, &QTcpSocket::readyRead, this, [&] { got += client.readAll(); });
    client.connectToHost(QStringLiteral("127.0.0.1"), serve.port());
    QVERIFY(client.waitForConnected(kKyrPatience));
    client.write(Request("A") + login + Request("B"));
    QTRY_VERIFY_WITH_TIMEOUT(got.endsWith(Answer("B")), kKyrPatience);
    QVERIFY2(got.startsWith(Answer("A")), got.constData());
    const QByteArray fromSim =
        got.mid(Answer("A").size(), got.size() - Answer("A").size() - Answer("B").size());
    QVERIFY2(fromSim.startsWith("HTTP/1.1 200 OK\r\n") &&
                 fromSim.contains("<response id=\"G1000\"") && fromSim.contains("status=\"ok\""),
             fromSim.constData());
    client.disconnectFromHost();
    QCOMPARE(serve.terminate(), 1);
    const QStringList lines = Lines(serve.out());
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{QStringLiteral("summary: 2 exchange(s) played, 1 request(s) not in the "
                                         "transcript, 0 recorded exchange(s) never asked for"),
                          QStringLiteral("not in transcript: conn 1 G1000 add/login")}));
    // The new recording holds the exchange, password masked, and replays it.
    const kyr::TranscriptReadResult r = kyr::ReadTranscriptFile(fresh.toStdString());
    QVERIFY2(r.ok, r.error.Text().c_str());
    std::string tx;
    std::string rx;
    for (const kyr::Record& rec : r.transcript.records) {
        (rec.dir == kyr::Direction::Tx ? tx : rec.dir == kyr::Direction::Rx ? rx : tx) += rec.data;
    }
    QVERIFY(tx.find("se cret") == std::string::npos);
    QVERIFY(tx.find("category=\"login\"") != std::string::npos);
    QCOMPARE(QByteArray::fromStdString(rx), fromSim);
    KyrProcess replay;
    QVERIFY(replay.start(ServeArgs(fresh)));
    QCOMPARE(Exchange(replay.port(), login, fromSim.size()), fromSim);
}

void ServeRecordTest::serveAnswers400ToAHeadItCannotFrame_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("Content-Length not a number")
        << QByteArray("POST /xmlrq HTTP/1.1\r\nContent-Length: 12x\r\n\r\n<request/>");
    QTest::newRow("head over 64 KiB")
        << QByteArray("POST /xmlrq HTTP/1.1\r\nX-Filler: " + QByteArray(70 * 1024, 'a'));
}

void ServeRecordTest::serveAnswers400ToAHeadItCannotFrame() {
    QFETCH(QByteArray, request);
    KyrProcess serve;
    QVERIFY(serve.start(ServeArgs(m_ab)));
    RawClient client(serve.port());
    QVERIFY(client.connected());
    QVERIFY(client.send(Request("A") + request));
    bool ended = false;
    const QByteArray got = client.readToEnd(ended);
    QVERIFY(ended);
    QCOMPARE(got, Answer("A") +
                      "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
                      "Content-Length: 71\r\nConnection: close\r\n\r\nthe request head is over "
                      "64 KiB or its Content-Length is not a number\r\n");
}

void ServeRecordTest::aHalfClosedClientStillGetsItsAnswer_data() {
    QTest::addColumn<bool>("record");
    QTest::newRow("serve") << false;
    QTest::newRow("record") << true;
}

// `nc -N`: the request, then the end of the client's sending; the answer
// must still come, and then the end of the other direction.
void ServeRecordTest::aHalfClosedClientStillGetsItsAnswer() {
    QFETCH(bool, record);
    SimProcess sim;
    QByteArray request = Request("A");
    KyrProcess kyr;
    if (record) {
        QVERIFY(sim.start({}, QStringLiteral("se cret")));
        const QString out = file(QStringLiteral("halfclose.jsonl"));
        QFile::remove(out);
        QVERIFY(kyr.start(RecordArgs(sim.port(), out)));
        request =
            kyr::sim::test::frameRequest(kyr::sim::test::loginBody("Admin", "se cret"), kyr.port());
    } else {
        QVERIFY(kyr.start(ServeArgs(m_ab)));
    }
    RawClient client(kyr.port());
    QVERIFY(client.connected());
    QVERIFY(client.send(request));
    client.shutdownWrite();
    bool ended = false;
    const QByteArray got = client.readToEnd(ended);
    if (record) {
        QVERIFY2(got.contains("<response id=\"G1000\"") && got.contains("status=\"ok\""),
                 got.constData());
    } else {
        QCOMPARE(got, Answer("A"));
    }
    QVERIFY(ended);
}

void ServeRecordTest::recordRefusesAnExistingFileUnlessTold() {
    SimProcess sim;
    QVERIFY(sim.start({}, QStringLiteral("se cret")));
    const QString out = file(QStringLiteral("kept.jsonl"));
    const auto recordOnce = [&](const QStringList& more) {
        KyrProcess record;
        if (!record.start(RecordArgs(sim.port(), out, more))) {
            return false;
        }
        const QByteArray login = kyr::sim::test::frameRequest(
            kyr::sim::test::loginBody("Admin", "se cret"), record.port());
        return Exchange(record.port(), login, 1).contains("G1000") && record.terminate() == 0;
    };
    QVERIFY(recordOnce({}));
    const QByteArray first = ReadAll(out);
    QVERIFY(first.count('\n') > 3);

    const auto refused = runKyr(RecordArgs(sim.port(), out));
    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(refused.err, QStringLiteral("kyr record: %1 exists; --append adds this recording "
                                         "after it, --force replaces it\n")
                              .arg(out));
    QCOMPARE(ReadAll(out), first);

    QVERIFY(recordOnce({QStringLiteral("--append")}));
    const QByteArray appended = ReadAll(out);
    QVERIFY(appended.startsWith(first));
    QVERIFY(appended.mid(first.size()).startsWith("{\"kyr_transcript\":1,"));
    QCOMPARE(appended.count("{\"kyr_transcript\":1,"), 2);

    QVERIFY(recordOnce({QStringLiteral("--force")}));
    const QByteArray replaced = ReadAll(out);
    QCOMPARE(replaced.count("{\"kyr_transcript\":1,"), 1);
    QVERIFY(replaced != first);
    QVERIFY(kyr::ReadTranscriptFile(out.toStdString()).ok);
    // Nothing left beside it under the new name.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("kept.jsonl*")}).size(), 1);
    QCOMPARE(
        runKyr(RecordArgs(sim.port(), out, {QStringLiteral("--append"), QStringLiteral("--force")}))
            .exitCode,
        2);
}

void ServeRecordTest::recordSaysWhenTheDeviceCannotBeReached() {
    const quint16 refused = kyr::test::RefusedPort();
    const QString out = file(QStringLiteral("refused.jsonl"));
    KyrProcess record;
    QVERIFY(record.start(RecordArgs(refused, out)));
    RawClient client(record.port());
    QVERIFY(client.connected());
    bool ended = false;
    client.readToEnd(ended);
    QVERIFY(ended);
    QCOMPARE(record.terminate(), 0);
    QVERIFY2(record.out().contains(
                 QStringLiteral("conn 1: the device at 127.0.0.1:%1 cannot be reached: Connection "
                                "refused\n")
                     .arg(refused)),
             qPrintable(record.out()));
}

void ServeRecordTest::serveListensOnIpv6Loopback() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0)) {
        QSKIP("no IPv6 loopback on this machine");
    }
    probe.close();
    QProcess serve;
    serve.start(QStringLiteral(KYR_EXE),
                {QStringLiteral("serve"), m_ab, QStringLiteral("--listen"),
                 QStringLiteral("[::1]:0"), QStringLiteral("--exit-when-done")});
    QVERIFY(serve.waitForReadyRead(kKyrPatience));
    const QString first = QString::fromUtf8(serve.readLine());
    QVERIFY2(first.startsWith(QStringLiteral("kyr serve listening on [::1]:")), qPrintable(first));
    const quint16 port = PortOf(first);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHostIPv6, port);
    QVERIFY(client.waitForConnected(kKyrPatience));
    client.write(Request("B"));
    QTRY_COMPARE_WITH_TIMEOUT(client.bytesAvailable(), qint64{Answer("B").size()}, kKyrPatience);
    QCOMPARE(client.readAll(), Answer("B"));
    client.disconnectFromHost();
    QVERIFY(serve.waitForFinished(kKyrPatience));
    QCOMPARE(serve.exitCode(), 0);
}

void ServeRecordTest::anUnreadStdoutNeverHoldsUpServing_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("kyr-sim") << QStringLiteral("kyr-sim");
    QTest::newRow("serve") << QStringLiteral("serve");
    QTest::newRow("record") << QStringLiteral("record");
}

// 3,000 exchanges print some 150 KB, more than a pipe holds (64 KiB); then
// the reader leaves, which must not end the program (SIGPIPE).
void ServeRecordTest::anUnreadStdoutNeverHoldsUpServing() {
    QFETCH(QString, program);
    SimProcess device;
    UnreadOutput server;
    if (program == QStringLiteral("kyr-sim")) {
        QVERIFY(server.start(QStringLiteral(KYR_SIM_EXE),
                             {QStringLiteral("--port"), QStringLiteral("0")}));
    } else if (program == QStringLiteral("serve")) {
        QVERIFY(server.start(QStringLiteral(KYR_EXE), ServeArgs(m_ab)));
    } else {
        QVERIFY(device.start({}, QStringLiteral("se cret")));
        const QString out = file(QStringLiteral("unread.jsonl"));
        QFile::remove(out);
        QVERIFY(server.start(QStringLiteral(KYR_EXE), RecordArgs(device.port(), out)));
    }
    const QByteArray login =
        kyr::sim::test::frameRequest(kyr::sim::test::loginBody("Admin", "se cret"), server.port());
    QCOMPARE(AnswersTo(server.port(), login, 3000), 3000);
    server.closeReader();
    QCOMPARE(AnswersTo(server.port(), login, 100), 100);
    QCOMPARE(server.process().state(), QProcess::Running);
    if (program != QStringLiteral("kyr-sim")) {  // kyr-sim ends by SIGTERM's default
        server.process().terminate();
        QVERIFY(server.process().waitForFinished(kKyrPatience));
        QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    }
}

void ServeRecordTest::theDescriptorLimitPausesAcceptingWithoutSpinning_data() {
    QTest::addColumn<bool>("record");
    QTest::newRow("serve") << false;
    QTest::newRow("record") << true;
}

// At 64 descriptors, 150 clients: accepting pauses (no spinning on EMFILE)
// and goes on once they have left, so a later client is answered.
void ServeRecordTest::theDescriptorLimitPausesAcceptingWithoutSpinning() {
#ifdef __SANITIZE_ADDRESS__
    // UBSan's vptr check reads memory through a pipe of its own: at the limit
    // it gets no descriptor and reports every virtual call as a bad type.
    QSKIP("the sanitizers need descriptors of their own at the limit");
#endif
    QFETCH(bool, record);
    SimProcess device;
    KyrProcess kyr;
    kyr.setDescriptorLimit(64);
    QByteArray request = Request("A");
    QByteArray answer = Answer("A");
    if (record) {
        QVERIFY(device.start({}, QStringLiteral("se cret")));
        const QString out = file(QStringLiteral("limit.jsonl"));
        QFile::remove(out);
        QVERIFY(kyr.start(RecordArgs(device.port(), out)));
        request =
            kyr::sim::test::frameRequest(kyr::sim::test::loginBody("Admin", "se cret"), kyr.port());
    } else {
        QVERIFY(kyr.start(ServeArgs(m_ab)));
    }
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 150; ++i) {
        clients.push_back(std::make_unique<RawClient>(kyr.port(), false));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        kyr.out().contains(QStringLiteral("accepting paused: Too many open files")), kKyrPatience);
    const qint64 before = CpuTicks(kyr.pid());
    QTest::qWait(1000);
    const qint64 used = CpuTicks(kyr.pid()) - before;
    // A spinning acceptor burns the whole second (100 ticks); a paused one next to nothing.
    QVERIFY2(used < 50, qPrintable(QStringLiteral("%1 ticks in 1 s").arg(used)));
    clients.clear();
    const QByteArray got = Exchange(kyr.port(), request, record ? 1 : answer.size());
    QVERIFY2(record ? got.contains("<response id=\"G1000\"") : got == answer,
             qPrintable(QString::fromUtf8(got) + kyr.out().right(600)));
}

// A client that pipelines requests and never reads: serve keeps at most
// kMaxUnsent of answers and stops reading it, so the kernel's buffers fill
// and the client's sending stops, instead of serve's memory growing.
void ServeRecordTest::serveStopsReadingAClientThatReadsNoAnswers() {
    KyrProcess serve;
    QVERIFY(serve.start(ServeArgs(m_ab)));
    RawClient greedy(serve.port());
    QVERIFY(greedy.connected());
    const QByteArray chunk = Request("Z").repeated(10000);  // 0.8 MB, 200 B answers each
    qint64 sent = 0;
    constexpr qint64 kOffered = 96LL * 1024 * 1024;
    while (sent < kOffered) {
        QCoreApplication::processEvents();  // its printing is read: only this client holds it
        serve.out();
        const qint64 n = greedy.sendSome(chunk);
        sent += n;
        if (n == 0 && !greedy.waitWritable(2000)) {
            break;  // serve has stopped reading
        }
    }
    const qint64 residentKiB = kyr::test::ProcessStatusKiB(serve.pid(), "VmRSS");
    qInfo("taken %lld bytes of %lld; serve resident %lld KiB", sent, kOffered, residentKiB);
    QVERIFY(sent < kOffered / 2);
    // Far above what the bound leaves (40 MB here), far below what was seen without it (1.3 GB).
    QVERIFY(residentKiB < 512 * 1024);
    // Another client is still served at once.
    QCOMPARE(Exchange(serve.port(), Request("A"), Answer("A").size()), Answer("A"));
}

// A device that reads and never answers, a client that pipelines: the list
// of requests waiting for answers stops at its bound, and the transcript says so.
void ServeRecordTest::recordBoundsTheRequestsWaitingForAnswers() {
    QTcpServer device;
    QVERIFY(device.listen(QHostAddress::LocalHost, 0));
    qint64 heard = 0;
    connect(&device, &QTcpServer::newConnection, this, [&] {
        QTcpSocket* s = device.nextPendingConnection();
        connect(s, &QTcpSocket::readyRead, s, [&heard, s] { heard += s->readAll().size(); });
    });
    const QString out = file(QStringLiteral("unanswered.jsonl"));
    KyrProcess record;
    QVERIFY(record.start(RecordArgs(device.serverPort(), out)));
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), record.port());
    QVERIFY(client.waitForConnected(kKyrPatience));
    const QByteArray all = Request("P").repeated(5000);
    client.write(all);
    QTRY_COMPARE_WITH_TIMEOUT(heard, qint64{all.size()}, kKyrPatience);
    QCOMPARE(record.terminate(), 0);
    const kyr::TranscriptReadResult r = kyr::ReadTranscriptFile(out.toStdString());
    QVERIFY(r.ok);
    int noted = 0;
    for (const kyr::Record& rec : r.transcript.records) {
        noted += rec.event ==
                 "error: more than 4096 requests unanswered; the printed lines pair no later "
                 "request with its answer";
    }
    QCOMPARE(noted, 1);
}

QTEST_GUILESS_MAIN(ServeRecordTest)
#include "serve_record_test.moc"
