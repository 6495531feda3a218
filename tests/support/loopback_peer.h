#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

#include "http_stream.h"

namespace kyr::test {

// A device stand-in on 127.0.0.1: accepts the console's connection, keeps
// every byte it receives, and answers as the test tells it.
class LoopbackPeer : public QObject {
    Q_OBJECT
  public:
    LoopbackPeer();

    quint16 port() const { return m_server.serverPort(); }
    bool hasClient() const { return !m_client.isNull(); }
    const QByteArray& received() const { return m_received; }
    void clearReceived() {
        m_received.clear();
        m_answered = 0;
    }
    // Complete HTTP requests received so far (head and Content-Length body).
    QList<QByteArray> requests() const;
    void send(const QByteArray& bytes);
    void closeClient();
    // Called with each complete request as it arrives; may send an answer.
    void setResponder(std::function<void(const QByteArray& request)> responder) {
        m_responder = std::move(responder);
    }

  private:
    void onNewConnection();
    void onReadyRead();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_received;
    int m_answered = 0;
    std::function<void(const QByteArray&)> m_responder;
};

}  // namespace kyr::test
