#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpSocket>
#include <deque>
#include <functional>

#include "sim/fault_options.h"

namespace kyr::sim {

// Sends a connection's answers in the order of their requests, applying the
// timing faults: a pause before each answer (--delay) and each answer cut into
// pieces with pauses between them (--split, --split-delay). An answer is not
// started before the one ahead of it is fully written.
class AnswerWriter : public QObject {
  public:
    using Started = std::function<void(const QByteArray& answer)>;

    AnswerWriter(QTcpSocket* socket, const FaultOptions& faults, Started started,
                 QObject* parent = nullptr);

    // `closeAfter`: end the connection once this answer is out.
    void enqueue(QByteArray answer, bool closeAfter);
    // The peer is gone: every answer waiting is dropped, and nothing is
    // written from now on (a pause or a piece still to come included).
    void abandon();

    // Answers taken in but not yet handed to the kernel: those waiting here
    // and those in the socket's write buffer.
    qint64 unsentBytes() const { return m_queuedBytes + m_socket->bytesToWrite(); }

  private:
    struct Pending {
        QByteArray answer;
        bool closeAfter = false;
    };

    void startNext();
    void begin();
    void writeNextPiece();
    void finish();

    QTcpSocket* m_socket;
    FaultOptions m_faults;
    Started m_started;
    std::deque<Pending> m_queue;
    QList<QByteArray> m_pieces;  // of the answer being written
    qsizetype m_nextPiece = 0;
    qint64 m_queuedBytes = 0;  // of the answers in m_queue not yet written to the socket
    bool m_busy = false;
    bool m_abandoned = false;
};

}  // namespace kyr::sim
