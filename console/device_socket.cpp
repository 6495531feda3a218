#include "console/device_socket.h"

#include <QTimer>

namespace kyr {
namespace {

// Error numbers as the operator knows them from the Windows socket layer.
constexpr int kErrInvalidValue = 380;
constexpr int kErrConnectionRefused = 10061;
constexpr int kErrTimedOut = 10060;
constexpr int kErrHostUnreachable = 10065;
constexpr int kErrHostNotFound = 11001;
constexpr int kErrNetwork = 10050;
constexpr int kErrOther = 10000;

// A 256 KB arrival of binary bytes took the window 22 to 44 ms of its own CPU
// to count, record and lay out in the RX pane; 128 KB halves that, while text
// answers are shown as fast as before (docs/performance.md).
constexpr qint64 kArrivalLimitBytes = 128 * 1024;

int NumberForSocketError(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return kErrConnectionRefused;
        case QAbstractSocket::HostNotFoundError:
            return kErrHostNotFound;
        case QAbstractSocket::SocketTimeoutError:
            return kErrTimedOut;
        case QAbstractSocket::NetworkError:
            return kErrNetwork;
        case QAbstractSocket::UnsupportedSocketOperationError:
        case QAbstractSocket::SocketAddressNotAvailableError:
            return kErrHostUnreachable;
        default:
            return kErrOther;
    }
}

}  // namespace

DeviceSocket::DeviceSocket(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ws"));
    // An arrival is at most this much: a 50 MB answer comes as many arrivals
    // the console shows one after the other, never as one that holds the
    // window for a second while it is counted, recorded and laid out.
    m_socket.setReadBufferSize(kArrivalLimitBytes);
    connect(&m_socket, &QTcpSocket::readyRead, this, &DeviceSocket::OnReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &DeviceSocket::OnSocketError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &DeviceSocket::OnDisconnected);
    connect(&m_socket, &QTcpSocket::connected, this,
            [this] { emit LinkEvent(QStringLiteral("connected")); });
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &DeviceSocket::OnConnectTimeout);
    connect(&m_socket, &QTcpSocket::connected, &m_connectTimer, &QTimer::stop);
}

void DeviceSocket::Close() {
    ++m_attempt;
    m_connectTimer.stop();
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        emit LinkEvent(QStringLiteral("closed"));
    }
    m_socket.abort();
    m_heldState = kClosed;
}

void DeviceSocket::Connect() {
    Close();
    const QString host = m_remoteHost;
    if (host.isEmpty()) {
        Fail(kErrInvalidValue, QStringLiteral("No IP address given: enter the device's address"));
        return;
    }
    if (m_remotePort < 1 || m_remotePort > 65535) {
        Fail(kErrInvalidValue, QStringLiteral("The TCP port %1 is not usable: enter a port "
                                              "from 1 to 65535")
                                   .arg(m_remotePort));
        return;
    }
    ++m_connection;
    emit LinkEvent(QStringLiteral("connect"));
    m_connectTimer.start(m_connectTimeout);
    m_socket.connectToHost(host, static_cast<quint16>(m_remotePort));
}

void DeviceSocket::OnConnectTimeout() {
    const auto state = m_socket.state();
    if (state != QAbstractSocket::HostLookupState && state != QAbstractSocket::ConnectingState) {
        return;
    }
    ++m_attempt;
    m_socket.abort();
    m_heldState = kError;
    emit Error(kErrTimedOut, QStringLiteral("Connection timed out"));
}

int DeviceSocket::State() const {
    if (m_heldState != kClosed) {
        return m_heldState;
    }
    switch (m_socket.state()) {
        case QAbstractSocket::UnconnectedState:
            return kClosed;
        case QAbstractSocket::HostLookupState:
            return kResolvingHost;
        case QAbstractSocket::ConnectingState:
            return kConnecting;
        case QAbstractSocket::ConnectedState:
            return kConnected;
        case QAbstractSocket::BoundState:
            return kOpen;
        case QAbstractSocket::ListeningState:
            return kListening;
        case QAbstractSocket::ClosingState:
            return kPeerClosing;
    }
    return kClosed;
}

bool DeviceSocket::SendData(const QByteArray& bytes) {
    if (m_socket.state() != QAbstractSocket::ConnectedState) {
        return false;
    }
    // Out at once, not when the event loop next runs: the handler that sends
    // may have panes to fill yet. A failure met on the way is still reported
    // from the event loop, after that handler, as it would be without this.
    m_sending = true;
    const bool queued = m_socket.write(bytes) == bytes.size();
    m_socket.flush();
    m_sending = false;
    if (queued) {
        emit Sent(bytes);
    }
    return queued;
}

QByteArray DeviceSocket::GetData() {
    ++m_takenCount;
    QByteArray data = m_socket.readAll();
    if (!data.isEmpty()) {
        emit Received(data);
    }
    return data;
}

void DeviceSocket::OnReadyRead() {
    // A handler of DataArrival may open a modal message box, which runs a
    // nested event loop; data arriving meanwhile is delivered after it
    // returns, never inside it.
    if (m_inArrival) {
        return;
    }
    DeliverArrivals();
}

void DeviceSocket::DeliverArrivals() {
    // QTcpSocket keeps reading into its buffer during a nested event loop but
    // does not signal it again, so whatever is left once the handler returns
    // is delivered here as the next arrival.
    m_inArrival = true;
    while (m_socket.bytesAvailable() > 0) {
        const quint64 takenBefore = m_takenCount;
        emit DataArrival(m_socket.bytesAvailable());
        if (m_takenCount == takenBefore) {
            break;  // nobody took the data: wait for the next readyRead
        }
    }
    m_inArrival = false;
}

void DeviceSocket::OnSocketError(QAbstractSocket::SocketError error) {
    if (error == QAbstractSocket::RemoteHostClosedError) {
        m_heldState = kPeerClosing;  // the device hung up: not an error
        emit LinkEvent(QStringLiteral("closed by peer"));
        return;
    }
    if (m_sending) {
        Fail(NumberForSocketError(error), m_socket.errorString());
        return;
    }
    m_heldState = kError;
    emit Error(NumberForSocketError(error), m_socket.errorString());
}

void DeviceSocket::OnDisconnected() {
    if (m_heldState == kClosed) {
        m_heldState = kPeerClosing;
    }
}

void DeviceSocket::Fail(int number, const QString& description) {
    m_heldState = kError;
    // Like any socket failure, reported from the event loop, after Connect
    // returned; not at all when Connect or Close came first.
    const quint64 attempt = m_attempt;
    QTimer::singleShot(0, this, [this, attempt, number, description] {
        if (attempt == m_attempt) {
            emit Error(number, description);
        }
    });
}

}  // namespace kyr
