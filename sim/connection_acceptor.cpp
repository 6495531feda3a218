#include "sim/connection_acceptor.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace kyr::sim {
namespace {

// A burst is taken in slices, so the other connections get their turn.
constexpr int kAcceptsPerTurn = 256;

bool isLackOfResources(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace

ConnectionAcceptor::ConnectionAcceptor(QTcpServer& server, Take take, Note note, QObject* parent)
    : QObject(parent), m_server(server), m_take(std::move(take)), m_note(std::move(note)) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        m_notifier->setEnabled(true);
        acceptAll();
    });
}

void ConnectionAcceptor::start() {
    m_server.pauseAccepting();
    m_notifier =
        std::make_unique<QSocketNotifier>(m_server.socketDescriptor(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ConnectionAcceptor::acceptAll);
}

void ConnectionAcceptor::descriptorFreed() {
    if (m_retry.isActive()) {
        m_retry.stop();
        m_notifier->setEnabled(true);
        acceptAll();
    }
}

void ConnectionAcceptor::acceptAll() {
    for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
        const int descriptor = ::accept4(static_cast<int>(m_server.socketDescriptor()), nullptr,
                                         nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor >= 0) {
            m_take(descriptor);
            continue;
        }
        const int error = errno;
        if (isLackOfResources(error)) {
            pause(error);
        }
        // Everything waiting was taken: a later lack is a new one, told anew.
        if (error == EAGAIN || error == EWOULDBLOCK) {
            m_told = false;
        }
        // Nothing more waiting (EAGAIN), or a peer gone before it was taken: done for now.
        if (error != ECONNABORTED && error != EINTR) {
            return;
        }
    }
}

void ConnectionAcceptor::pause(int error) {
    m_notifier->setEnabled(false);
    m_retry.start();
    if (!m_told) {
        m_told = true;
        m_note(QStringLiteral("accepting paused: %1; trying again every %2 ms and when a "
                              "connection closes")
                   .arg(QString::fromLocal8Bit(std::strerror(error)))
                   .arg(kRetryMs));
    }
}

}  // namespace kyr::sim
