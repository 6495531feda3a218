#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <memory>

#include "sim_steps.h"

using namespace kyr::sim::test;

namespace {

constexpr qint64 kMemoryBoundKiB = 128 * 1024;

// AddressSanitizer's shadow memory and quarantine say nothing about the
// simulator's own memory, and its runtime needs descriptors of its own, which
// it cannot get when the process is at its descriptor limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

bool WithinMemoryBound(const SimProcess& sim) {
    return kSanitized || sim.memoryKiB("VmHWM") < kMemoryBoundKiB;
}

// A plain socket, so the test sees exactly when the kernel stops taking bytes
// (a QTcpSocket would buffer them in the test instead).
class RawClient {
  public:
    explicit RawClient(quint16 port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        // A small receive buffer: the answers the test does not read yet stay with the simulator.
        const int small = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected =
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    ~RawClient() { ::close(m_fd); }

    bool connected() const { return m_connected; }
    int descriptor() const { return m_fd; }

    // Sends `bytes` over and over until `total` bytes are out or the peer
    // takes nothing for `stallMs`; the bytes sent.
    qint64 sendUntilStalled(const QByteArray& bytes, qint64 total, int stallMs) {
        qint64 sent = 0;
        while (sent < total) {
            pollfd writable{m_fd, POLLOUT, 0};
            if (::poll(&writable, 1, stallMs) <= 0) {
                break;
            }
            const qsizetype at = sent % bytes.size();
            const auto wrote =
                ::send(m_fd, bytes.constData() + at, static_cast<std::size_t>(bytes.size() - at),
                       MSG_DONTWAIT | MSG_NOSIGNAL);
            if (wrote < 0) {
                continue;
            }
            sent += wrote;
        }
        return sent;
    }

    // Reads until `count` answers have come whole; the answers.
    QList<HttpAnswer> readAnswers(qsizetype count) {
        QList<HttpAnswer> answers;
        QByteArray stream;
        char chunk[65536];
        while (answers.size() < count) {
            pollfd readable{m_fd, POLLIN, 0};
            if (::poll(&readable, 1, kPatience) <= 0) {
                break;
            }
            const auto got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0) {
                break;
            }
            stream.append(chunk, got);
            while (auto answer = TakeAnswer(stream)) {
                answers.append(*answer);
            }
        }
        return answers;
    }

  private:
    int m_fd;
    bool m_connected = false;
};

// Answered 400 and told on no line.
const QByteArray kNotXml = "<a b";

QByteArray elementWithAttributes(int count) {
    QByteArray tag = "<?xml version=\"1.0\"?><request";
    for (int index = 0; index < count; ++index) {
        tag += " a" + QByteArray::number(index) + "=\"\"";
    }
    return tag + "/>";
}

}  // namespace

// kyr-sim attacked from outside: no request holds it up, no client makes it
// grow without bound, and it keeps serving others meanwhile.
class SimAttacksTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        if (m_sim) {
            QVERIFY(m_sim->isHealthy());
        }
        m_sim.reset();
    }

    void aBodyBeyondALimitIsRefusedByName_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("100,000 attributes in one element")
            << elementWithAttributes(100000)
            << QByteArray("body goes beyond a limit: more than 64 attributes in one element\r\n");
        QTest::newRow("250,000 elements")
            << "<r>" + QByteArray("<a/>").repeated(250000) + "</r>"
            << QByteArray("body goes beyond a limit: more than 4096 elements\r\n");
        QTest::newRow("a document type declaration")
            << QByteArray("<!DOCTYPE request><request/>")
            << QByteArray(
                   "body goes beyond a limit: a document type declaration is not accepted\r\n");
        QTest::newRow("a body of 2 MiB")
            << loginBody(QByteArray(2 << 20, 'x'), "")
            << QByteArray("request body is larger than 1048576 bytes\r\n");
    }

    void aBodyBeyondALimitIsRefusedByName() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, reason);
        SimProcess* sim = startSim();
        QVERIFY(sim);
        SimClient client;
        QVERIFY(client.connectTo(sim->port()));
        const auto answer = exchange(client, sim->port(), body);
        QVERIFY(answer);
        QCOMPARE(answer->statusLine, QByteArray("HTTP/1.1 400 Bad Request"));
        QCOMPARE(answer->body, reason);
        // The same connection goes on serving.
        QVERIFY(!login(client, sim->port()).sid.isEmpty());
        QVERIFY(WithinMemoryBound(*sim));
    }

    void aClientThatReadsNoAnswersIsPushedBack() {
        SimProcess* sim = startSim();
        QVERIFY(sim);
        RawClient client(sim->port());
        QVERIFY(client.connected());
        // A body that is not XML: answered 400, but no line on stdout, which
        // this test does not read while it sends.
        const QByteArray request = frameRequest(kNotXml, sim->port());
        constexpr qint64 kOffered = 64LL << 20;
        const qint64 sent = client.sendUntilStalled(request, kOffered, 2000);
        QVERIFY2(sent < kOffered, "the simulator took every request without sending its answers");
        QVERIFY(WithinMemoryBound(*sim));

        // Reading again, every whole request gets its answer, in order.
        const qsizetype whole = sent / request.size();
        const auto answers = client.readAnswers(whole);
        QCOMPARE(answers.size(), whole);
        for (const auto& answer : answers) {
            QCOMPARE(answer.statusLine, QByteArray("HTTP/1.1 400 Bad Request"));
        }
    }

    // 100 clients each pipeline requests without reading an answer until the
    // simulator stops taking them, then close: its unsent answers stay within
    // one bound over all of them (not 1 MiB each), it never writes to a
    // closed socket (Qt would say "device not open" on stderr for each try),
    // and a fresh login is answered.
    void manyClientsThatReadNothingAndCloseStayWithinOneBound() {
        // Answers of 64 KiB, so 100 connections at 1 MiB each would be 100 MiB.
        SimProcess* sim = startSim({QStringLiteral("--body-bytes"), QStringLiteral("65536")});
        QVERIFY(sim);
        const QByteArray request = frameRequest(logoutBody("none"), sim->port());
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int index = 0; index < 100; ++index) {
            clients.push_back(std::make_unique<RawClient>(sim->port()));
            QVERIFY(clients.back()->connected());
        }
        // All at once, until none of them gets a byte in for a while.
        std::vector<pollfd> writable;
        for (const auto& client : clients) {
            writable.push_back({client->descriptor(), POLLOUT, 0});
        }
        while (::poll(writable.data(), writable.size(), 300) > 0) {
            // The simulator's lines (each refusal has one) are read meanwhile.
            QCoreApplication::processEvents();
            for (const pollfd& p : writable) {
                if ((p.revents & POLLOUT) != 0) {
                    ::send(p.fd, request.constData(), static_cast<std::size_t>(request.size()),
                           MSG_DONTWAIT | MSG_NOSIGNAL);
                }
            }
        }
        const qint64 peakKiB = sim->memoryKiB("VmHWM");
        clients.clear();
        SimClient fresh;
        QVERIFY(fresh.connectTo(sim->port()));
        QVERIFY(!login(fresh, sim->port()).sid.isEmpty());
        QVERIFY2(sim->isHealthy(), "stderr has lines, or it ended");
        // Seen: 92 MB with the overall bound, 502 MB with only one per connection.
        QVERIFY2(kSanitized || peakKiB < 200 * 1024, qPrintable(QString::number(peakKiB)));
    }

    void atTheDescriptorLimitItWaitsIdle() {
        if (kSanitized) {
            QSKIP("the sanitizer runtime fails without free descriptors of its own");
        }
        m_sim = std::make_unique<SimProcess>();
        m_sim->setDescriptorLimit(32);
        QVERIFY(m_sim->start());
        std::vector<std::unique_ptr<SimClient>> clients;
        for (int index = 0; index < 48; ++index) {
            clients.push_back(std::make_unique<SimClient>());
            QVERIFY(clients.back()->connectTo(m_sim->port()));
        }
        QCOMPARE(m_sim->waitForLine(QStringLiteral("accepting paused")),
                 QStringLiteral("accepting paused: Too many open files; trying again every 100 ms "
                                "and when a connection closes"));
        // A window to measure the CPU time in: a spinning accept would use all of it.
        const qint64 before = m_sim->cpuTicks();
        QTest::qWait(1000);
        const qint64 used = m_sim->cpuTicks() - before;
        QVERIFY2(used < sysconf(_SC_CLK_TCK) / 2, qPrintable(QString::number(used)));

        clients.clear();
        SimClient next;
        QVERIFY(next.connectTo(m_sim->port()));
        QVERIFY(!login(next, m_sim->port()).sid.isEmpty());
    }

    void itListensWithTheSystemsLargestBacklog() {
        const QString ss = QStandardPaths::findExecutable(QStringLiteral("ss"));
        if (ss.isEmpty()) {
            QSKIP("ss (iproute2) is not installed");
        }
        QFile limit(QStringLiteral("/proc/sys/net/core/somaxconn"));
        QVERIFY(limit.open(QIODevice::ReadOnly));
        const QByteArray largest = limit.readAll().trimmed();
        SimProcess* sim = startSim();
        QVERIFY(sim);
        QProcess listing;
        listing.start(ss,
                      {QStringLiteral("-Hltn"), QStringLiteral("sport = :%1").arg(sim->port())});
        QVERIFY(listing.waitForFinished(kPatience));
        // State, Recv-Q, Send-Q (the backlog of a listening socket), local, peer.
        const auto fields = listing.readAllStandardOutput().simplified().split(' ');
        QCOMPARE(fields.value(0), QByteArray("LISTEN"));
        QCOMPARE(fields.value(2), largest);
    }

  private:
    SimProcess* startSim(const QStringList& flags = {}) {
        m_sim = std::make_unique<SimProcess>();
        return m_sim->start(flags) ? m_sim.get() : nullptr;
    }

    std::unique_ptr<SimProcess> m_sim;
};

QTEST_GUILESS_MAIN(SimAttacksTest)
#include "sim_attacks_test.moc"
