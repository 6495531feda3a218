// What kyr record costs a client: the time it adds to a small exchange
// (median over many, against the same device reached directly) and the
// throughput of a 50 MB answer through it relative to direct. Everything on
// 127.0.0.1; the device runs on a thread of its own, kyr record as the real
// program, writing its transcript to a temporary folder.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <future>
#include <vector>

#include "e2e/proc_status.h"

namespace {

constexpr int kExchanges = 2000;
constexpr std::size_t kRounds = 5;
constexpr qsizetype kBigBody = 50'000'000;

QByteArray Framed(const QByteArray& firstLine, const QByteArray& body) {
    return firstLine + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

const QByteArray kRequest = Framed("POST /xmlrq HTTP/1.1",
                                   "<request id=\"G1002\" command=\"add\" "
                                   "category=\"groom\">" +
                                       QByteArray(240, 'x') + "</request>\r\n");
const QByteArray kBigRequest = Framed("POST /xmlrq HTTP/1.1", "<request id=\"BIG\"/>\r\n");
const QByteArray kAnswer = Framed("HTTP/1.1 200 OK",
                                  "<response id=\"G1002\" status=\"ok\">\r\n"
                                  "</response>\r\n");

// Answers every request as soon as it is whole: kAnswer, or 50 MB for kBigRequest.
class Device : public QThread {
  public:
    quint16 WaitForPort() { return port_.get_future().get(); }

  protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        const QByteArray big = Framed("HTTP/1.1 200 OK", QByteArray(kBigBody, 'b'));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                auto* pending = new QByteArray;
                QObject::connect(s, &QObject::destroyed, [pending] { delete pending; });
                QObject::connect(s, &QTcpSocket::readyRead, s, [s, pending, &big] {
                    *pending += s->readAll();
                    while (pending->size() >= kRequest.size() || pending->startsWith(kBigRequest)) {
                        if (pending->startsWith(kBigRequest)) {
                            pending->remove(0, kBigRequest.size());
                            s->write(big);
                        } else {
                            pending->remove(0, kRequest.size());
                            s->write(kAnswer);
                        }
                    }
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        port_.set_value(server.serverPort());
        exec();
    }

  private:
    std::promise<quint16> port_;
};

// The least any forwarding costs: a bare forwarder on a thread of its own that
// passes bytes both ways and records nothing. What kyr record adds beyond it
// is the price of recording.
class BareForwarder : public QThread {
  public:
    explicit BareForwarder(quint16 devicePort) : devicePort_(devicePort) {}
    quint16 WaitForPort() { return port_.get_future().get(); }

  protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* client = server.nextPendingConnection()) {
                auto* device = new QTcpSocket(client);
                client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                QObject::connect(device, &QTcpSocket::connected, device, [client, device] {
                    device->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                    device->write(client->readAll());
                    device->flush();
                });
                QObject::connect(client, &QTcpSocket::readyRead, client, [client, device] {
                    if (device->state() == QAbstractSocket::ConnectedState) {
                        device->write(client->readAll());
                        device->flush();
                    }
                });
                QObject::connect(device, &QTcpSocket::readyRead, device, [client, device] {
                    client->write(device->readAll());
                    client->flush();
                });
                QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
                device->connectToHost(QHostAddress::LocalHost, devicePort_);
            }
        });
        port_.set_value(server.serverPort());
        exec();
    }

  private:
    quint16 devicePort_;
    std::promise<quint16> port_;
};

bool ReadExactly(QTcpSocket& s, qsizetype size) {
    qsizetype got = 0;
    while (got < size) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(30000)) {
            return false;
        }
        got += s.read(size - got).size();
    }
    return true;
}

struct Figures {
    double medianUs = 0;
    double bigMBps = 0;
};

bool Measure(quint16 port, Figures& f) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(10000)) {
        std::fprintf(stderr, "cannot connect to %u\n", port);
        return false;
    }
    s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    std::vector<double> us;
    us.reserve(kExchanges);
    QElapsedTimer t;
    for (int i = 0; i < kExchanges + 100; ++i) {
        t.start();
        s.write(kRequest);
        s.flush();
        if (!ReadExactly(s, kAnswer.size())) {
            std::fprintf(stderr, "exchange %d: no answer (%s)\n", i, qPrintable(s.errorString()));
            return false;
        }
        if (i >= 100) {  // the first ones warm up both sides
            us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
        }
    }
    const auto middle = us.begin() + static_cast<std::ptrdiff_t>(us.size() / 2);
    std::nth_element(us.begin(), middle, us.end());
    f.medianUs = us[us.size() / 2];

    const qsizetype bigSize = Framed("HTTP/1.1 200 OK", QByteArray(kBigBody, 'b')).size();
    t.start();
    s.write(kBigRequest);
    s.flush();
    if (!ReadExactly(s, bigSize)) {
        std::fprintf(stderr, "the 50 MB answer did not come whole (%s)\n",
                     qPrintable(s.errorString()));
        return false;
    }
    f.bigMBps = static_cast<double>(bigSize) / 1e6 / (static_cast<double>(t.nsecsElapsed()) / 1e9);
    return true;
}

Figures MedianOf(std::vector<Figures> rounds) {
    Figures m;
    std::sort(rounds.begin(), rounds.end(),
              [](const Figures& a, const Figures& b) { return a.medianUs < b.medianUs; });
    m.medianUs = rounds[rounds.size() / 2].medianUs;
    std::sort(rounds.begin(), rounds.end(),
              [](const Figures& a, const Figures& b) { return a.bigMBps < b.bigMBps; });
    m.bigMBps = rounds[rounds.size() / 2].bigMBps;
    return m;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    Device device;
    device.start();
    const quint16 devicePort = device.WaitForPort();

    QTemporaryDir dir;
    // Its per-exchange lines go to a file: a pipe nobody reads would fill
    // and stop it.
    const QString lines = dir.filePath(QStringLiteral("record.out"));
    QProcess record;
    record.setStandardOutputFile(lines);
    record.start(
        QStringLiteral(KYR_BENCH_KYR_PATH),
        {QStringLiteral("record"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
         QStringLiteral("--to"), QStringLiteral("127.0.0.1:%1").arg(devicePort),
         QStringLiteral("--out"), dir.filePath(QStringLiteral("bench.jsonl"))});
    QByteArray line;
    QElapsedTimer waited;
    waited.start();
    while (line.isEmpty() && waited.elapsed() < 10000) {
        QFile out(lines);
        if (out.open(QIODevice::ReadOnly)) {
            line = out.readLine();
        }
        if (!line.endsWith('\n')) {
            line.clear();
            QThread::msleep(10);
        }
    }
    const quint16 recordPort = line.mid(line.lastIndexOf(':') + 1).trimmed().toUShort();

    BareForwarder bare(devicePort);
    bare.start();
    const quint16 barePort = bare.WaitForPort();

    // Rounds taken in turn, so a busy moment of the machine falls on all three
    // alike; each figure is the median of its rounds.
    std::vector<Figures> d(kRounds), f(kRounds), v(kRounds);
    bool ok = recordPort != 0;
    for (std::size_t r = 0; r < kRounds && ok; ++r) {
        ok = Measure(devicePort, d[r]) && Measure(barePort, f[r]) && Measure(recordPort, v[r]);
    }
    const Figures direct = MedianOf(d);
    const Figures forwarded = MedianOf(f);
    const Figures via = MedianOf(v);
    bare.quit();
    bare.wait();
    const std::int64_t peakKb = kyr::bench::ProcStatusKb("VmHWM", record.processId());
    record.terminate();
    record.waitForFinished(10000);
    device.quit();
    device.wait();
    if (!ok) {
        std::fprintf(stderr, "kyr-record-bench: a measurement failed\n");
        return 1;
    }
    std::printf(
        "kyr record forwarding (loopback, %d rounds of %d exchanges of %lld/%lld bytes, "
        "medians)\n",
        static_cast<int>(kRounds), kExchanges, static_cast<long long>(kRequest.size()),
        static_cast<long long>(kAnswer.size()));
    std::printf(
        "  exchange: direct %.1f us, through kyr record %.1f us, added %.1f us "
        "(goal <= 30 us)\n",
        direct.medianUs, via.medianUs, via.medianUs - direct.medianUs);
    std::printf(
        "            a bare forwarder that records nothing adds %.1f us; recording "
        "adds %.1f us beyond it\n",
        forwarded.medianUs - direct.medianUs, via.medianUs - forwarded.medianUs);
    std::printf(
        "  50 MB answer: direct %.0f MB/s, through kyr record %.0f MB/s, ratio %.2f "
        "(goal >= 0.5); bare forwarder %.0f MB/s\n",
        direct.bigMBps, via.bigMBps, via.bigMBps / direct.bigMBps, forwarded.bigMBps);
    std::printf("  kyr record's peak resident memory over all rounds: %.1f MB\n",
                static_cast<double>(peakKb) / 1024.0);
    return 0;
}
