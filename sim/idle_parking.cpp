#include "sim/idle_parking.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace kyr::sim {
namespace {

// Readiness is taken in slices, so the other connections get their turn.
constexpr int kEventsPerTurn = 256;

enum class Waiting { Bytes, Nothing, Gone };

// What a connection the kernel called ready holds, without taking it.
Waiting peek(int descriptor) {
    char byte = 0;
    const ssize_t got = ::recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got > 0) {
        return Waiting::Bytes;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return Waiting::Nothing;
    }
    return Waiting::Gone;  // closed by the peer, or reset
}

}  // namespace

IdleParking::IdleParking(Take take, Closed closed, QObject* parent)
    : QObject(parent), m_take(std::move(take)), m_closed(std::move(closed)) {
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) {
        throw std::runtime_error("epoll_create1 failed");
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_epoll, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &IdleParking::onReady);
}

IdleParking::~IdleParking() {
    m_notifier.reset();
    for (const auto& [descriptor, peer] : m_peers) {
        ::close(descriptor);
    }
    ::close(m_epoll);
}

bool IdleParking::park(int descriptor, const QString& peer) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = descriptor;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, descriptor, &event) != 0) {
        return false;
    }
    m_peers.emplace(descriptor, peer);
    return true;
}

void IdleParking::onReady() {
    std::array<epoll_event, kEventsPerTurn> events{};
    const int count = ::epoll_wait(m_epoll, events.data(), kEventsPerTurn, 0);
    for (int i = 0; i < count; ++i) {
        const int descriptor = events[static_cast<std::size_t>(i)].data.fd;
        switch (peek(descriptor)) {
            case Waiting::Bytes:
                m_take(descriptor, unpark(descriptor));
                break;
            case Waiting::Gone: {
                const QString peer = unpark(descriptor);
                ::close(descriptor);
                m_closed(peer);
                break;
            }
            case Waiting::Nothing:
                break;
        }
    }
}

QString IdleParking::unpark(int descriptor) {
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, descriptor, nullptr);
    auto found = m_peers.find(descriptor);
    QString peer = std::move(found->second);
    m_peers.erase(found);
    return peer;
}

}  // namespace kyr::sim
