#include "sim/answer_writer.h"

#include <QTimer>

#include "sim/answer_faults.h"

namespace kyr::sim {

AnswerWriter::AnswerWriter(QTcpSocket* socket, const FaultOptions& faults, Started started,
                           QObject* parent)
    : QObject(parent), m_socket(socket), m_faults(faults), m_started(std::move(started)) {}

void AnswerWriter::enqueue(QByteArray answer, bool closeAfter) {
    if (m_abandoned) {
        return;
    }
    m_queuedBytes += answer.size();
    m_queue.push_back({std::move(answer), closeAfter});
    if (!m_busy) {
        startNext();
    }
}

void AnswerWriter::startNext() {
    m_busy = !m_queue.empty();
    if (!m_busy) {
        return;
    }
    if (m_faults.delayMs > 0) {
        QTimer::singleShot(m_faults.delayMs, this, &AnswerWriter::begin);
    } else {
        begin();
    }
}

void AnswerWriter::abandon() {
    m_abandoned = true;
    m_queue.clear();
    m_pieces.clear();
    m_queuedBytes = 0;
    m_busy = false;
}

void AnswerWriter::begin() {
    // A pause (--delay) may end after the peer has gone.
    if (m_abandoned || m_socket->state() != QAbstractSocket::ConnectedState) {
        abandon();
        return;
    }
    m_started(m_queue.front().answer);
    m_pieces = splitIntoPieces(m_queue.front().answer, m_faults.splitPieces);
    m_nextPiece = 0;
    writeNextPiece();
}

void AnswerWriter::writeNextPiece() {
    if (m_abandoned || m_socket->state() != QAbstractSocket::ConnectedState) {
        abandon();
        return;
    }
    const QByteArray piece = m_pieces.at(m_nextPiece++);
    m_queuedBytes -= piece.size();
    m_socket->write(piece);
    // Pushed out now, so each piece leaves as its own segment.
    m_socket->flush();
    // Writing may find the peer gone, and its signal abandon all at once.
    if (m_abandoned) {
        return;
    }
    if (m_nextPiece < m_pieces.size()) {
        QTimer::singleShot(m_faults.splitDelayMs, this, &AnswerWriter::writeNextPiece);
    } else {
        finish();
    }
}

void AnswerWriter::finish() {
    const bool close = m_queue.front().closeAfter;
    m_queue.pop_front();
    m_pieces.clear();
    if (close) {
        // Whatever is still buffered goes out before the connection ends.
        m_queue.clear();
        m_queuedBytes = 0;
        m_busy = false;
        m_socket->disconnectFromHost();
        return;
    }
    startNext();
}

}  // namespace kyr::sim
