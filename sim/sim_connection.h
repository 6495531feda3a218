#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <deque>

#include "sim/answer_writer.h"
#include "sim/http_request_parser.h"
#include "sim/service_context.h"
#include "sim/xml_tree.h"

namespace kyr::sim {

// One client connection: takes requests off the socket as they become
// complete, answers each in order and ends itself when the socket closes.
class SimConnection : public QObject {
  public:
    // Takes ownership of `socket`; `peer` names it in notes and the log. Its
    // arrival was told when it was accepted.
    SimConnection(QTcpSocket* socket, QString peer, ServiceContext& context,
                  QObject* parent = nullptr);
    ~SimConnection() override;

  private:
    // Reads and answers while the unsent answers stay within the budget.
    void onReadyRead();
    // A request taken off the socket, and the reads its bytes came in.
    struct Taken {
        HttpParseEvent event;
        int reads = 1;
    };
    void takeRequest(const Taken& taken);
    bool open() const;
    void onWritten(qint64 bytes);
    void onDisconnected();
    void handleRequest(const HttpRequest& request, int reads);
    void send(const QByteArray& httpAnswer);

    QTcpSocket* m_socket;
    ServiceContext& m_context;
    QString m_peer;
    HttpRequestParser m_parser;
    std::deque<Taken> m_requests;  // read, not answered yet
    int m_readsOfNext = 0;         // reads that brought part of the request not yet whole
    AnswerWriter m_writer;
    qint64 m_inBudget = 0;  // of this connection's answers, counted in the budget
    int m_answered = 0;
    bool m_reading = false;  // inside onReadyRead
    bool m_closing = false;  // the last answer before --close-after is queued
    bool m_gone = false;     // the peer closed: nothing is written any more
};

}  // namespace kyr::sim
