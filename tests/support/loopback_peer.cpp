#include "loopback_peer.h"

#include <QHostAddress>

namespace kyr::test {
namespace {

// Splits a byte stream into HTTP requests framed by Content-Length.
QList<QByteArray> SplitRequests(const QByteArray& stream) {
    QList<QByteArray> out;
    qsizetype at = 0;
    while (at < stream.size()) {
        const qsizetype end = stream.indexOf("\r\n\r\n", at);
        if (end < 0) {
            break;
        }
        const QByteArray head = stream.mid(at, end - at);
        // The header at the start of a line, not the same words inside another one.
        static const QByteArray kKey = "\r\nContent-Length: ";
        const qsizetype keyAt = head.indexOf(kKey);
        const qsizetype valueAt = keyAt + kKey.size();
        const qsizetype lineEnd = head.indexOf("\r\n", valueAt);
        const qsizetype length =
            keyAt < 0
                ? 0
                : head.mid(valueAt, (lineEnd < 0 ? head.size() : lineEnd) - valueAt).toLongLong();
        const qsizetype total = end + 4 - at + length;
        if (at + total > stream.size()) {
            break;
        }
        out.append(stream.mid(at, total));
        at += total;
    }
    return out;
}

}  // namespace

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

QByteArray AttributeValue(const QByteArray& text, const QByteArray& name) {
    const QByteArray key = name + "=\"";
    const qsizetype at = text.indexOf(key);
    if (at < 0) {
        return {};
    }
    const qsizetype start = at + key.size();
    const qsizetype end = text.indexOf('"', start);
    return text.mid(start, end - start);
}

}  // namespace kyr::test
