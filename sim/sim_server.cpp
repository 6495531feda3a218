#include "sim/sim_server.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QTcpSocket>
#include <limits>

#include "sim/sim_connection.h"

namespace kyr::sim {
namespace {

// "ADDRESS:PORT" of a connected socket, as QTcpSocket's peer address gives it.
QString peerName(int descriptor) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return QStringLiteral("(gone)");
    }
    const QHostAddress host(reinterpret_cast<const sockaddr*>(&address));
    const quint16 port = address.ss_family == AF_INET6
                             ? ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port)
                             : ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    return QStringLiteral("%1:%2").arg(host.toString()).arg(port);
}

}  // namespace

SimServer::SimServer(const SimOptions& options, DeviceState::Report report, QObject* parent)
    : QObject(parent),
      m_options(options),
      m_state(std::move(report)),
      m_quirks(options.faults.quirks),
      m_context{m_state, m_log,
                RouterSettings{options.accepted, options.faults.silentGroom,
                               options.faults.quirks.any() ? &m_quirks : nullptr,
                               options.faults.redundancyOnWrongOutput},
                options.faults, m_budget},
      m_acceptor(
          m_server, [this](qintptr descriptor) { takeConnection(descriptor); },
          [this](const QString& line) { m_state.note(line); }),
      m_parking([this](int descriptor, const QString& peer) { serveConnection(descriptor, peer); },
                [this](const QString& peer) { closedUnheard(peer); }) {
    // The kernel cuts this down to the system's largest backlog, so a burst
    // of connections is taken at once instead of waiting for resent SYNs.
    m_server.setListenBacklogSize(std::numeric_limits<int>::max());
}

bool SimServer::start(QString* error) {
    if (!m_options.logFile.isEmpty() && !m_log.open(m_options.logFile, error)) {
        *error = QStringLiteral("cannot open log %1: %2").arg(m_options.logFile, *error);
        return false;
    }
    if (!m_server.listen(m_options.host, m_options.port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(m_options.host.toString())
                     .arg(m_options.port)
                     .arg(m_server.errorString());
        return false;
    }
    m_acceptor.start();
    return true;
}

QString SimServer::listeningLine() const {
    const auto address = m_server.serverAddress();
    const auto host = address.protocol() == QAbstractSocket::IPv6Protocol
                          ? u'[' + address.toString() + u']'
                          : address.toString();
    return QStringLiteral("kyr-sim listening on %1:%2").arg(host).arg(m_server.serverPort());
}

void SimServer::takeConnection(qintptr descriptor) {
    const int fd = static_cast<int>(descriptor);
    const QString peer = peerName(fd);
    m_state.note(QStringLiteral("connection from %1").arg(peer));
    if (!m_parking.park(fd, peer)) {
        serveConnection(fd, peer);
    }
}

void SimServer::serveConnection(int descriptor, const QString& peer) {
    auto* socket = new QTcpSocket;
    socket->setSocketDescriptor(descriptor);
    // Told once the socket's descriptor is closed, which its destructor does.
    connect(socket, &QObject::destroyed, &m_acceptor, &ConnectionAcceptor::descriptorFreed);
    new SimConnection(socket, peer, m_context, &m_connections);
}

void SimServer::closedUnheard(const QString& peer) {
    m_state.note(QStringLiteral("connection from %1 closed").arg(peer));
    m_acceptor.descriptorFreed();
}

}  // namespace kyr::sim
