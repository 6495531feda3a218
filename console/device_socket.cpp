#include "console/device_socket.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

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
// Read at least this much when the system does not say how much is waiting.
constexpr qint64 kSmallestRead = 4096;

struct Failure {
    int number;
    QString text;
};

QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A connection that could not be made, in the numbers and words the console
// has always shown for it.
Failure ConnectFailure(int error) {
    switch (error) {
        case ECONNREFUSED:
        case EINVAL:
            return {kErrConnectionRefused, QStringLiteral("Connection refused")};
        case ETIMEDOUT:
            return {kErrNetwork, QStringLiteral("Connection timed out")};
        case EHOSTUNREACH:
            return {kErrNetwork, QStringLiteral("Host unreachable")};
        case ENETUNREACH:
            return {kErrNetwork, QStringLiteral("Network unreachable")};
        case EADDRINUSE:
            return {kErrNetwork, QStringLiteral("Address in use")};
        case EADDRNOTAVAIL:
            return {kErrHostUnreachable, QStringLiteral("The address is not available")};
        case EAFNOSUPPORT:
        case EPROTONOSUPPORT:
            return {kErrHostUnreachable, QStringLiteral("The address protocol is not supported")};
        case EACCES:
        case EPERM:
            return {kErrOther, QStringLiteral("Permission denied")};
        default:
            return {kErrOther, SystemText(error)};
    }
}

bool PeerHungUp(int error) {
    return error == EPIPE || error == ECONNRESET;
}

bool TryAgainLater(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

DeviceSocket::DeviceSocket(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ws"));
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &DeviceSocket::OnConnectTimeout);
}

DeviceSocket::~DeviceSocket() {
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = m_writeNotifier = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void DeviceSocket::Close() {
    ++m_attempt;
    m_connectTimer.stop();
    if (m_phase != Phase::kIdle) {
        emit LinkEvent(QStringLiteral("closed"));
    }
    m_lookup.reset();
    DropSocket();
    m_phase = Phase::kIdle;
    m_addresses.clear();
    m_received.clear();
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
    const auto port = static_cast<quint16>(m_remotePort);
    if (auto literal = LiteralAddress(host, port)) {
        m_phase = Phase::kConnecting;
        m_addresses = std::move(*literal);
        ConnectToNextAddress();
        return;
    }
    m_phase = Phase::kResolving;
    const quint64 attempt = m_attempt;
    m_lookup = std::make_unique<HostLookup>(this, host, port,
                                            [this, attempt](std::vector<SocketAddress> found) {
                                                if (attempt == m_attempt) {
                                                    OnLookedUp(std::move(found));
                                                }
                                            });
}

void DeviceSocket::OnLookedUp(std::vector<SocketAddress> addresses) {
    m_lookup.reset();
    if (addresses.empty()) {
        m_phase = Phase::kIdle;
        Fail(kErrHostNotFound, QStringLiteral("Host not found"));
        return;
    }
    m_phase = Phase::kConnecting;
    m_addresses = std::move(addresses);
    ConnectToNextAddress();
}

void DeviceSocket::ConnectToNextAddress() {
    // Each address in turn, as the lookup gave them; the last one's failure
    // is the one reported.
    while (!m_addresses.empty()) {
        const SocketAddress address = m_addresses.front();
        m_addresses.erase(m_addresses.begin());
        const int fd = ::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            m_lastConnectError = errno;
            continue;
        }
        if (::connect(fd, address.get(), address.length) == 0 || errno == EINPROGRESS ||
            errno == EINTR) {
            // Made or on its way: either way the socket turns writable.
            m_fd = fd;
            m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            m_readNotifier->setEnabled(false);
            connect(m_readNotifier, &QSocketNotifier::activated, this, &DeviceSocket::OnReadable);
            m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
            connect(m_writeNotifier, &QSocketNotifier::activated, this, &DeviceSocket::OnWritable);
            return;
        }
        m_lastConnectError = errno;
        ::close(fd);
    }
    m_phase = Phase::kIdle;
    m_connectTimer.stop();
    const Failure failure = ConnectFailure(m_lastConnectError);
    Fail(failure.number, failure.text);
}

void DeviceSocket::OnWritable() {
    if (m_phase == Phase::kConnecting) {
        OnConnectFinished();
    } else if (m_phase == Phase::kConnected) {
        Flush();
    }
}

void DeviceSocket::OnConnectFinished() {
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
    }
    if (error != 0) {
        m_lastConnectError = error;
        DropSocket();
        ConnectToNextAddress();
        return;
    }
    m_phase = Phase::kConnected;
    m_connectTimer.stop();
    m_writeNotifier->setEnabled(false);  // until something waits to be sent
    m_readNotifier->setEnabled(true);
    emit LinkEvent(QStringLiteral("connected"));
}

void DeviceSocket::OnConnectTimeout() {
    if (m_phase != Phase::kResolving && m_phase != Phase::kConnecting) {
        return;
    }
    ++m_attempt;
    m_lookup.reset();
    DropSocket();
    m_phase = Phase::kIdle;
    m_addresses.clear();
    m_heldState = kError;
    emit Error(kErrTimedOut, QStringLiteral("Connection timed out"));
}

int DeviceSocket::State() const {
    if (m_heldState != kClosed) {
        return m_heldState;
    }
    switch (m_phase) {
        case Phase::kIdle:
            return kClosed;
        case Phase::kResolving:
            return kResolvingHost;
        case Phase::kConnecting:
            return kConnecting;
        case Phase::kConnected:
            return kConnected;
    }
    return kClosed;
}

bool DeviceSocket::SendData(const QByteArray& bytes) {
    if (m_phase != Phase::kConnected) {
        return false;
    }
    // Out at once, not when the event loop next runs: the handler that sends
    // may have panes to fill yet. A failure met on the way is still reported
    // from the event loop, after that handler, as it would be without this.
    m_sending = true;
    m_unsent.append(bytes);
    Flush();
    m_sending = false;
    emit Sent(bytes);
    return true;
}

void DeviceSocket::Flush() {
    while (m_unsentFrom < m_unsent.size()) {
        const auto left = static_cast<std::size_t>(m_unsent.size() - m_unsentFrom);
        const ssize_t sent = ::send(m_fd, m_unsent.constData() + m_unsentFrom, left, MSG_NOSIGNAL);
        if (sent > 0) {
            m_unsentFrom += sent;
            continue;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error == EAGAIN || error == EWOULDBLOCK) {
            break;
        }
        if (PeerHungUp(error)) {
            OnPeerClosed();
            return;
        }
        DropSocket();
        m_phase = Phase::kIdle;
        if (m_sending) {
            Fail(kErrOther, SystemText(error));
        } else {
            m_heldState = kError;
            emit Error(kErrOther, SystemText(error));
        }
        return;
    }
    if (m_unsentFrom == m_unsent.size()) {
        m_unsent.clear();
        m_unsentFrom = 0;
    }
    m_writeNotifier->setEnabled(m_unsentFrom < m_unsent.size());
}

void DeviceSocket::OnReadable() {
    const qint64 room = kArrivalLimitBytes - m_received.size();
    if (room <= 0) {
        m_readNotifier->setEnabled(false);  // until the waiting data is taken
        return;
    }
    int waiting = 0;
    if (::ioctl(m_fd, FIONREAD, &waiting) != 0) {
        waiting = 0;
    }
    const qint64 wanted = std::min(room, std::max<qint64>(waiting, kSmallestRead));
    const qsizetype before = m_received.size();
    m_received.resize(before + wanted);
    const ssize_t got =
        ::recv(m_fd, m_received.data() + before, static_cast<std::size_t>(wanted), 0);
    m_received.resize(before + std::max<qsizetype>(got, 0));
    if (got > 0) {
        if (m_received.size() >= kArrivalLimitBytes) {
            m_readNotifier->setEnabled(false);
        }
        // A handler of DataArrival may open a modal message box, which runs a
        // nested event loop; data arriving meanwhile is delivered after it
        // returns, never inside it.
        if (!m_inArrival) {
            DeliverArrivals();
        }
        return;
    }
    const int error = errno;
    if (got == 0 || PeerHungUp(error)) {
        OnPeerClosed();
        return;
    }
    if (TryAgainLater(error)) {
        return;
    }
    DropSocket();
    m_phase = Phase::kIdle;
    m_heldState = kError;
    emit Error(kErrNetwork, SystemText(error));
}

void DeviceSocket::OnPeerClosed() {
    // The device hung up: not an error. What it sent before stays to be taken.
    DropSocket();
    m_phase = Phase::kIdle;
    m_heldState = kPeerClosing;
    emit LinkEvent(QStringLiteral("closed by peer"));
}

QByteArray DeviceSocket::GetData() {
    ++m_takenCount;
    QByteArray data;
    data.swap(m_received);
    if (m_readNotifier != nullptr && m_phase == Phase::kConnected) {
        m_readNotifier->setEnabled(true);
    }
    if (!data.isEmpty()) {
        emit Received(data);
    }
    return data;
}

void DeviceSocket::DeliverArrivals() {
    // Data read during a nested event loop is not signalled again, so
    // whatever is left once the handler returns is delivered here as the
    // next arrival.
    m_inArrival = true;
    while (!m_received.isEmpty()) {
        const quint64 takenBefore = m_takenCount;
        emit DataArrival(m_received.size());
        if (m_takenCount == takenBefore) {
            break;  // nobody took the data: wait for more to arrive
        }
    }
    m_inArrival = false;
}

void DeviceSocket::DropSocket() {
    // Not deleted here: this may run inside a notifier's own signal.
    for (QSocketNotifier* notifier : {m_readNotifier, m_writeNotifier}) {
        if (notifier != nullptr) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readNotifier = m_writeNotifier = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_unsent.clear();
    m_unsentFrom = 0;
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
