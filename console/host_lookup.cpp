#include "console/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <QMetaObject>
#include <cstring>
#include <mutex>
#include <thread>

namespace kyr {

// What the lookup thread and the handle share: the thread posts the answer
// only while the receiver is still there, deciding under the lock the handle
// takes to let go of it.
struct HostLookup::Shared {
    std::mutex mutex;
    QObject* receiver = nullptr;
    Done done;
};

namespace {

template <typename Address>
SocketAddress AddressOf(const Address& address) {
    SocketAddress out;
    static_assert(sizeof(address) <= sizeof(out.storage));
    std::memcpy(&out.storage, &address, sizeof(address));
    out.length = sizeof(address);
    return out;
}

std::vector<SocketAddress> Resolve(const std::string& host, quint16 port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    std::vector<SocketAddress> addresses;
    if (host.find('\0') != std::string::npos) {
        return addresses;  // a name cut short at the NUL is not the name typed
    }
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
        return addresses;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) &&
            a->ai_addrlen <= sizeof(sockaddr_storage)) {
            SocketAddress address;
            std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
            address.length = a->ai_addrlen;
            addresses.push_back(address);
        }
    }
    freeaddrinfo(found);
    return addresses;
}

}  // namespace

std::optional<std::vector<SocketAddress>> LiteralAddress(const QString& host, quint16 port) {
    if (host.contains(QChar(0))) {
        return std::nullopt;  // the rest would be read as the address
    }
    const QByteArray text = host.toLatin1();
    sockaddr_in v4{};
    if (inet_pton(AF_INET, text.constData(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        return std::vector<SocketAddress>{AddressOf(v4)};
    }
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        return std::vector<SocketAddress>{AddressOf(v6)};
    }
    return std::nullopt;
}

HostLookup::HostLookup(QObject* receiver, const QString& host, quint16 port, Done done)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->receiver = receiver;
    m_shared->done = std::move(done);
    std::thread([shared = m_shared, name = host.toStdString(), port] {
        std::vector<SocketAddress> addresses = Resolve(name, port);
        const std::lock_guard lock(shared->mutex);
        if (shared->receiver == nullptr) {
            return;
        }
        // Queued: run on the receiver's thread, and dropped with the receiver.
        QMetaObject::invokeMethod(
            shared->receiver,
            [shared, addresses = std::move(addresses)]() mutable {
                Done answer;
                {
                    const std::lock_guard again(shared->mutex);
                    if (shared->receiver == nullptr) {
                        return;
                    }
                    answer = shared->done;
                }
                answer(std::move(addresses));
            },
            Qt::QueuedConnection);
    }).detach();
}

HostLookup::~HostLookup() {
    Cancel();
}

void HostLookup::Cancel() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
}

}  // namespace kyr
