#include "loopback_peer.h"

#include <QHostAddress>

#include "http_stream.h"

namespace kyr::test {
LoopbackPeer::LoopbackPeer() {
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackPeer::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

QList<QByteArray> LoopbackPeer::requests() const {
    return SplitRequests(m_received);
}

void LoopbackPeer::send(const QByteArray& bytes) {
    if (m_client) {
        m_client->write(bytes);
        m_client->flush();
    }
}

void LoopbackPeer::closeClient() {
    if (m_client) {
        m_client->disconnectFromHost();
    }
}

void LoopbackPeer::onNewConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_client = socket;
        connect(socket, &QTcpSocket::readyRead, this, &LoopbackPeer::onReadyRead);
    }
}

void LoopbackPeer::onReadyRead() {
    m_received += m_client->readAll();
    if (!m_responder) {
        return;
    }
    const QList<QByteArray> all = requests();
    while (m_answered < all.size()) {
        m_responder(all[m_answered++]);
    }
}

}  // namespace kyr::test
