#pragma once

#include <sys/socket.h>

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kyr {

// One address a connection may go to, as connect(2) takes it.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// The addresses of a literal IPv4 or IPv6 address with the port; none when
// the host is a name that needs looking up.
std::optional<std::vector<SocketAddress>> LiteralAddress(const QString& host, quint16 port);

// Looks a host name up on a thread of its own (the resolver may wait for
// seconds) and hands the addresses, none when the name is unknown, to `done`
// on the receiver's thread. Cancel() or the handle's end drops the answer.
class HostLookup {
  public:
    using Done = std::function<void(std::vector<SocketAddress>)>;
    HostLookup(QObject* receiver, const QString& host, quint16 port, Done done);
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    void Cancel();

  private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace kyr
