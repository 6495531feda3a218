// The device socket alone, against a loopback listener: what reaches the
// console of each connection, its failures and its data.
#include <QEventLoop>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "console/device_socket.h"
#include "refused_port.h"

using kyr::DeviceSocket;

namespace {

constexpr int kPatience = 10000;

// A listener on 127.0.0.1 that keeps its one accepted connection.
class Listener {
  public:
    Listener() { m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    QTcpSocket* waitForClient() {
        // Accepted already when an event loop ran, or waited for here.
        if (m_client.isNull() &&
            (m_server.hasPendingConnections() || m_server.waitForNewConnection(kPatience))) {
            m_client = m_server.nextPendingConnection();
        }
        return m_client;
    }

  private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
};

// Everything a socket told the console, in order.
struct Told {
    explicit Told(DeviceSocket& socket) : m_socket(socket) {
        QObject::connect(&socket, &DeviceSocket::LinkEvent, &m_context,
                         [this](const QString& what) { events << what; });
        QObject::connect(&socket, &DeviceSocket::Error, &m_context,
                         [this](int number, const QString& text) {
                             events << QStringLiteral("error %1: %2").arg(number).arg(text);
                         });
    }
    DeviceSocket& m_socket;
    QObject m_context;
    QStringList events;
};

}  // namespace

class DeviceSocketTest : public QObject {
    Q_OBJECT
  private slots:
    void aRefusedConnectionIsReportedAfterConnectReturns();
    void aHostNameIsLookedUpAndEachAddressTriedInTurn();
    void aHostWithANulInsideIsNotFoundAndNothingIsLookedUp();
    void aBigAnswerArrivesInSlicesAndThePeerClosingComesAfterIt();
    void dataArrivingDuringANestedLoopIsDeliveredAfterIt();
    void sendingWorksOnlyWhileConnected();
    void aSendBiggerThanTheSystemTakesAtOnceGoesOutWhole();
};

void DeviceSocketTest::aRefusedConnectionIsReportedAfterConnectReturns() {
    DeviceSocket socket;
    Told told(socket);
    socket.SetRemoteHost(QStringLiteral("127.0.0.1"));
    socket.SetRemotePort(kyr::test::RefusedPort());
    socket.Connect();
    QCOMPARE(told.events, QStringList{QStringLiteral("connect")});  // nothing more inside Connect
    QTRY_COMPARE_WITH_TIMEOUT(told.events.size(), 2, kPatience);
    QCOMPARE(told.events.last(), QStringLiteral("error 10061: Connection refused"));
    QCOMPARE(socket.State(), int{DeviceSocket::kError});
    socket.Close();
    QCOMPARE(socket.State(), int{DeviceSocket::kClosed});
    QCOMPARE(told.events.size(), 2);  // closing a failed attempt is no event
}

void DeviceSocketTest::aHostNameIsLookedUpAndEachAddressTriedInTurn() {
    // "localhost" may give ::1 first, where nothing listens: the next address
    // is tried and the connection made there.
    Listener listener;
    DeviceSocket socket;
    Told told(socket);
    socket.SetRemoteHost(QStringLiteral("localhost"));
    socket.SetRemotePort(listener.port());
    socket.Connect();
    QCOMPARE(socket.State(), int{DeviceSocket::kResolvingHost});
    QTRY_COMPARE_WITH_TIMEOUT(socket.State(), int{DeviceSocket::kConnected}, kPatience);
    QCOMPARE(told.events, (QStringList{QStringLiteral("connect"), QStringLiteral("connected")}));
    QVERIFY(listener.waitForClient() != nullptr);
}

void DeviceSocketTest::aHostWithANulInsideIsNotFoundAndNothingIsLookedUp() {
    // Cut at the NUL, the text would be read as 127.0.0.1.
    Listener listener;
    DeviceSocket socket;
    Told told(socket);
    socket.SetRemoteHost(QStringLiteral("127.0.0.1") + QChar(0) + QStringLiteral("x"));
    socket.SetRemotePort(listener.port());
    socket.Connect();
    QTRY_COMPARE_WITH_TIMEOUT(told.events.size(), 2, kPatience);
    QCOMPARE(told.events.last(), QStringLiteral("error 11001: Host not found"));
    QCOMPARE(socket.State(), int{DeviceSocket::kError});
}

void DeviceSocketTest::aBigAnswerArrivesInSlicesAndThePeerClosingComesAfterIt() {
    Listener listener;
    DeviceSocket socket;
    Told told(socket);
    QByteArray taken;
    qint64 largest = 0;
    QObject::connect(&socket, &DeviceSocket::DataArrival, &socket, [&](qint64 waiting) {
        largest = std::max(largest, waiting);
        const QByteArray data = socket.GetData();
        QCOMPARE(data.size(), waiting);
        taken += data;
        told.events << QStringLiteral("data");
    });
    socket.SetRemoteHost(QStringLiteral("127.0.0.1"));
    socket.SetRemotePort(listener.port());
    socket.Connect();
    QTcpSocket* peer = listener.waitForClient();
    QVERIFY(peer != nullptr);
    QByteArray answer(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < answer.size(); ++i) {
        answer[i] = static_cast<char>(i * 7 + i / 251);
    }
    peer->write(answer);
    peer->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(socket.State(), int{DeviceSocket::kPeerClosing}, kPatience);
    QCOMPARE(taken.size(), answer.size());
    QVERIFY(taken == answer);
    QVERIFY2(largest <= 128 * 1024, qPrintable(QString::number(largest)));
    QCOMPARE(told.events.last(), QStringLiteral("closed by peer"));
    QVERIFY(told.events.count(QStringLiteral("data")) >= 24);
}

void DeviceSocketTest::dataArrivingDuringANestedLoopIsDeliveredAfterIt() {
    Listener listener;
    DeviceSocket socket;
    QTcpSocket* peer = nullptr;
    int depth = 0;
    int deepest = 0;
    QByteArray taken;
    QObject::connect(&socket, &DeviceSocket::DataArrival, &socket, [&](qint64) {
        ++depth;
        deepest = std::max(deepest, depth);
        taken += socket.GetData();
        if (taken == "one") {
            // As a message box would: a nested loop while the peer sends more.
            peer->write("two");
            QEventLoop nested;
            QTimer::singleShot(300, &nested, &QEventLoop::quit);
            nested.exec();
        }
        --depth;
    });
    socket.SetRemoteHost(QStringLiteral("127.0.0.1"));
    socket.SetRemotePort(listener.port());
    socket.Connect();
    peer = listener.waitForClient();
    QVERIFY(peer != nullptr);
    peer->write("one");
    QTRY_COMPARE_WITH_TIMEOUT(taken, QByteArray("onetwo"), kPatience);
    QCOMPARE(deepest, 1);
}

void DeviceSocketTest::sendingWorksOnlyWhileConnected() {
    Listener listener;
    DeviceSocket socket;
    QVERIFY(!socket.SendData("early"));
    socket.SetRemoteHost(QStringLiteral("127.0.0.1"));
    socket.SetRemotePort(listener.port());
    socket.Connect();
    QVERIFY(!socket.SendData("while connecting"));
    QTRY_COMPARE_WITH_TIMEOUT(socket.State(), int{DeviceSocket::kConnected}, kPatience);
    QTcpSocket* peer = listener.waitForClient();
    QVERIFY(peer != nullptr);
    QSignalSpy sent(&socket, &DeviceSocket::Sent);
    QVERIFY(socket.SendData("POST /xmlrq HTTP/1.1\r\n\r\n"));
    QCOMPARE(sent.size(), 1);
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += peer->readAll()) == "POST /xmlrq HTTP/1.1\r\n\r\n", kPatience);
    socket.Close();
    QVERIFY(!socket.SendData("after close"));
}

void DeviceSocketTest::aSendBiggerThanTheSystemTakesAtOnceGoesOutWhole() {
    // The rest waits in the socket and goes out as the peer reads, in order.
    Listener listener;
    DeviceSocket socket;
    socket.SetRemoteHost(QStringLiteral("127.0.0.1"));
    socket.SetRemotePort(listener.port());
    socket.Connect();
    QTRY_COMPARE_WITH_TIMEOUT(socket.State(), int{DeviceSocket::kConnected}, kPatience);
    QTcpSocket* peer = listener.waitForClient();
    QVERIFY(peer != nullptr);
    QByteArray first(16 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < first.size(); ++i) {
        first[i] = static_cast<char>(i % 253);
    }
    const QByteArray second("and the next request after it");
    QVERIFY(socket.SendData(first));
    QVERIFY(socket.SendData(second));
    QByteArray got;
    QTRY_VERIFY_WITH_TIMEOUT((got += peer->readAll()).size() >= first.size() + second.size(),
                             kPatience);
    QCOMPARE(got.size(), first.size() + second.size());
    QVERIFY(got.startsWith(first));
    QVERIFY(got.endsWith(second));
    QCOMPARE(socket.State(), int{DeviceSocket::kConnected});
}

QTEST_MAIN(DeviceSocketTest)
#include "device_socket_test.moc"
