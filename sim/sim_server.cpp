#include "sim/sim_server.h"

#include <QTcpSocket>

#include "sim/sim_connection.h"

namespace kyr::sim {

SimServer::SimServer(const SimOptions& options, DeviceState::Report report, QObject* parent)
    : QObject(parent),
      m_options(options),
      m_state(std::move(report)),
      m_context{m_state, m_log, RouterSettings{options.accepted, options.faults.silentGroom},
                options.faults} {
    connect(&m_server, &QTcpServer::newConnection, this, &SimServer::acceptPending);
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
    return true;
}

QString SimServer::listeningLine() const {
    const auto address = m_server.serverAddress();
    const auto host = address.protocol() == QAbstractSocket::IPv6Protocol
                          ? u'[' + address.toString() + u']'
                          : address.toString();
    return QStringLiteral("kyr-sim listening on %1:%2").arg(host).arg(m_server.serverPort());
}

void SimServer::acceptPending() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        new SimConnection(socket, m_context, this);
    }
}

}  // namespace kyr::sim
