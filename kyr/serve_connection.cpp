#include "kyr/serve_connection.h"

#include <string_view>

namespace kyr::cli {

ServeConnection::ServeConnection(QTcpSocket* socket, int conn, RecordedDevice& device, bool paced,
                                 Print print, QObject* parent)
    : QObject(parent),
      socket_(socket),
      conn_(conn),
      device_(device),
      paced_(paced),
      print_(std::move(print)) {
    socket_->setParent(this);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        waiting_ = false;
        SendNext();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &ServeConnection::OnReadyRead);
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        if (socket_->bytesToWrite() == 0 && waiting_ && !timer_.isActive()) {
            waiting_ = false;
            SendNext();
        }
    });
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void ServeConnection::OnReadyRead() {
    const QByteArray bytes = socket_->readAll();
    for (const auto& m : framer_.Feed(
             std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        Answer(m);
    }
    SendNext();
}

void ServeConnection::Answer(const HttpStreamFramer::Message& m) {
    const MessageKey key = KeyOfBody(QByteArray::fromStdString(m.bodyStart));
    RecordedDevice::Answer a = device_.AnswerFor(key);
    if (!a.found) {
        print_(QStringLiteral("conn %1 %2: not in transcript").arg(conn_).arg(key.Text()));
        queue_.push_back(Piece{NotInTranscriptAnswer(key.id), 0, false});
        return;
    }
    print_(QStringLiteral("conn %1 %2: recorded exchange %3, %4 piece(s)%5")
               .arg(conn_)
               .arg(key.Text())
               .arg(a.exchange)
               .arg(a.pieces.size())
               .arg(a.closeAfter ? QStringLiteral(", then closed") : QString()));
    std::int64_t previousUs = 0;
    for (std::size_t i = 0; i < a.pieces.size(); ++i) {
        const Arrival& p = a.pieces[i];
        const qint64 delayMs = paced_ ? std::max<std::int64_t>(0, p.tUs - previousUs) / 1000 : 0;
        previousUs = p.tUs;
        queue_.push_back(Piece{QByteArray::fromStdString(p.bytes), delayMs,
                               a.closeAfter && i + 1 == a.pieces.size()});
    }
    if (a.pieces.empty() && a.closeAfter) {
        queue_.push_back(Piece{QByteArray(), 0, true});
    }
}

void ServeConnection::SendNext() {
    if (waiting_ || queue_.empty()) {
        return;
    }
    Piece& next = queue_.front();
    if (next.delayMs > 0) {
        const qint64 delay = next.delayMs;
        next.delayMs = 0;
        waiting_ = true;
        timer_.start(static_cast<int>(std::min<qint64>(delay, 3'600'000)));
        return;
    }
    const Piece piece = std::move(next);
    queue_.pop_front();
    if (!piece.bytes.isEmpty()) {
        waiting_ = true;
        socket_->write(piece.bytes);
    }
    if (piece.closeAfter) {
        queue_.clear();
        socket_->disconnectFromHost();
        return;
    }
    if (!waiting_) {
        SendNext();
    }
}

}  // namespace kyr::cli
