#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>

#include "sim/answer_writer.h"
#include "sim/http_request_parser.h"
#include "sim/service_context.h"

namespace kyr::sim {

// One client connection: takes requests off the socket as they become
// complete, answers each in order and ends itself when the socket closes.
class SimConnection : public QObject {
  public:
    // Takes ownership of `socket`; `peer` names it in notes and the log. Its
    // arrival was told when it was accepted.
    SimConnection(QTcpSocket* socket, QString peer, ServiceContext& context,
                  QObject* parent = nullptr);

  private:
    // Reads while the client's unsent answers stay within a bound.
    void onReadyRead();
    void takeRequests(const QByteArray& bytes);
    void onDisconnected();
    void handleRequest(const HttpRequest& request);
    void send(const QByteArray& httpAnswer);

    QTcpSocket* m_socket;
    ServiceContext& m_context;
    QString m_peer;
    HttpRequestParser m_parser;
    AnswerWriter m_writer;
    int m_answered = 0;
    bool m_reading = false;  // inside onReadyRead
    bool m_closing = false;  // the last answer before --close-after is queued
};

}  // namespace kyr::sim
