#include "sim/answer_writer.h"

#include <QTimer>

#include "sim/answer_faults.h"

namespace kyr::sim {

AnswerWriter::AnswerWriter(QTcpSocket* socket, const FaultOptions& faults, Started started,
                           QObject* parent)
    : QObject(parent), m_socket(socket), m_faults(faults), m_started(std::move(started)) {}

void AnswerWriter::enqueue(QByteArray answer, bool closeAfter) {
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

void AnswerWriter::begin() {
    m_started(m_queue.front().answer);
    m_pieces = splitIntoPieces(m_queue.front().answer, m_faults.splitPieces);
    m_nextPiece = 0;
    writeNextPiece();
}

void AnswerWriter::writeNextPiece() {
    const QByteArray& piece = m_pieces.at(m_nextPiece++);
    m_queuedBytes -= piece.size();
    m_socket->write(piece);
    // Pushed out now, so each piece leaves as its own segment.
    m_socket->flush();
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
