#include "e2e/plain_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "e2e/clock.h"
#include "e2e/http_message.h"

namespace kyr::bench {
namespace {

sockaddr_in LoopbackAddress(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// True when the socket becomes ready for `events` within timeoutMs.
bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd entry{fd, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace

PlainSocket::~PlainSocket() {
    Close();
}

PlainSocket::PlainSocket(PlainSocket&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_pending(std::move(other.m_pending)) {}

PlainSocket& PlainSocket::operator=(PlainSocket&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_pending = std::move(other.m_pending);
    }
    return *this;
}

void PlainSocket::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

PlainSocket PlainSocket::ConnectLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return PlainSocket();
    }
    const sockaddr_in address = LoopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return PlainSocket();
    }
    return PlainSocket(fd);
}

bool PlainSocket::SendAll(std::string_view bytes, int timeoutMs) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(m_fd, POLLOUT, timeoutMs)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

PlainSocket::ReadStatus PlainSocket::ReadMessage(int timeoutMs, ReceivedMessage& message) {
    char chunk[64 * 1024];
    while (true) {
        if (const auto length = CompleteMessageLength(m_pending)) {
            message.bytes = m_pending.substr(0, *length);
            m_pending.erase(0, *length);
            message.completedAtNs = NowNs();
            return ReadStatus::kMessage;
        }
        if (!WaitFor(m_fd, POLLIN, timeoutMs)) {
            return ReadStatus::kTimeout;
        }
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got == 0 || (got < 0 && errno != EINTR)) {
            return ReadStatus::kClosed;
        }
        if (got > 0) {
            m_pending.append(chunk, static_cast<std::size_t>(got));
        }
    }
}

PlainListener::PlainListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t size = sizeof address;
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(m_fd, 4) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        m_port = ntohs(address.sin_port);
    }
}

PlainListener::~PlainListener() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::optional<PlainSocket> PlainListener::Accept(int timeoutMs) {
    if (m_port == 0 || !WaitFor(m_fd, POLLIN, timeoutMs)) {
        return std::nullopt;
    }
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // Answers go out whole at once; nothing is held back for coalescing.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return PlainSocket(fd);
}

}  // namespace kyr::bench
