#include "kyr/serve_connection.h"

#include <string_view>
#include <utility>

namespace kyr::cli {
namespace {

constexpr qint64 kReadSize = 64 * 1024;
// After hanging up, how long the client's own close is waited for.
constexpr int kLingerMs = 5000;

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// What kyr-sim answers to a head it cannot frame, and then it closes.
QByteArray BadRequestAnswer() {
    const QByteArray body =
        "the request head is over 64 KiB or its Content-Length is not a number\r\n";
    return "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

ServeConnection::ServeConnection(int descriptor, int conn, RecordedDevice& device,
                                 RecordedDevice::Cursor* sharedCursor,
                                 const ServeSettings& settings, ServeTally& tally, Print print,
                                 QObject* parent)
    : QObject(parent),
      client_(new SocketStream(descriptor, this)),
      conn_(conn),
      device_(device),
      ownCursor_(sharedCursor ? RecordedDevice::Cursor() : device.NewCursor()),
      cursor_(sharedCursor ? sharedCursor : &ownCursor_),
      settings_(settings),
      tally_(tally),
      print_(std::move(print)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        waiting_ = false;
        SendNext();
    });
    lingerTimer_.setSingleShot(true);
    connect(&lingerTimer_, &QTimer::timeout, this, &QObject::deleteLater);
    connect(client_, &SocketStream::readyRead, this, &ServeConnection::OnReadyRead);
    connect(client_, &SocketStream::bytesWritten, this, [this] {
        if (client_->BytesToWrite() == 0 && waiting_ && !timer_.isActive()) {
            waiting_ = false;
            SendNext();
        }
        EndIfDone();
    });
    connect(client_, &SocketStream::readEnded, this, &ServeConnection::EndIfDone);
    connect(client_, &SocketStream::failed, this, &QObject::deleteLater);
}

ServeConnection::~ServeConnection() {
    if (far_ && settings_.recordNew) {
        settings_.recordNew->EndConnection(farConn_);
        settings_.recordNew->Event(farConn_, kEventClosed);
    }
}

bool ServeConnection::OverBound() const {
    return queuedBytes_ + client_->BytesToWrite() > kMaxUnsent;
}

void ServeConnection::OnReadyRead() {
    while (hangingUp_) {
        if (client_->Read(kReadSize).isEmpty()) {
            return;  // what comes after hanging up is not read as requests
        }
    }
    while (!OverBound() && !hangingUp_) {
        const QByteArray bytes = client_->Read(kReadSize);
        if (bytes.isEmpty()) {
            break;
        }
        qsizetype at = 0;
        for (const auto& m : framer_.Feed(View(bytes))) {
            const auto end = static_cast<qsizetype>(m.endInPiece);
            QByteArray request;
            if (settings_.fallthrough) {
                partial_ += bytes.mid(at, end - at);
                request = std::exchange(partial_, QByteArray());
            }
            at = end;
            Answer(m, std::move(request));
        }
        // Only what could be forwarded is kept of a request begun.
        if (settings_.fallthrough && partial_.size() <= kMaxForwarded) {
            partial_ += bytes.mid(at);
        }
        if (framer_.Lost()) {
            print_(QStringLiteral("conn %1: a request head over 64 KiB or a Content-Length "
                                  "that is not a number: answered 400 and closed")
                       .arg(conn_));
            Push(Piece{BadRequestAnswer(), 0, true, false, {}});
            break;
        }
    }
    SendNext();
}

void ServeConnection::Answer(const HttpStreamFramer::Message& m, QByteArray request) {
    const MessageKey key = KeyOfBody(QByteArray::fromStdString(m.bodyStart));
    RecordedDevice::Answer a = device_.AnswerFor(key, *cursor_);
    if (!a.found) {
        tally_.NotInTranscript(QStringLiteral("conn %1 %2").arg(conn_).arg(key.Text()));
        if (settings_.fallthrough && static_cast<std::uint64_t>(request.size()) == m.size) {
            print_(QStringLiteral("conn %1 %2: not in transcript, asked %3")
                       .arg(conn_)
                       .arg(key.Text(), settings_.fallthrough->Text()));
            Forward(key, request);
            return;
        }
        print_(QStringLiteral("conn %1 %2: not in transcript").arg(conn_).arg(key.Text()));
        Push(Piece{NotInTranscriptAnswer(key.id), 0, false, false, {}});
        return;
    }
    ++tally_.played;
    print_(QStringLiteral("conn %1 %2: recorded exchange %3, %4 piece(s)%5")
               .arg(conn_)
               .arg(key.Text())
               .arg(a.exchange)
               .arg(a.pieces.size())
               .arg(a.closeAfter ? QStringLiteral(", then closed") : QString()));
    std::int64_t previousUs = 0;
    for (std::size_t i = 0; i < a.pieces.size(); ++i) {
        const Arrival& p = a.pieces[i];
        const qint64 delayMs =
            settings_.paced ? std::max<std::int64_t>(0, p.tUs - previousUs) / 1000 : 0;
        previousUs = p.tUs;
        Push(Piece{QByteArray::fromStdString(p.bytes),
                   delayMs,
                   a.closeAfter && i + 1 == a.pieces.size(),
                   false,
                   {}});
    }
    if (a.pieces.empty() && a.closeAfter) {
        Push(Piece{QByteArray(), 0, true, false, {}});
    }
}

void ServeConnection::Push(Piece piece) {
    queuedBytes_ += piece.bytes.size();
    queue_.push_back(std::move(piece));
}

void ServeConnection::Forward(const MessageKey& key, const QByteArray& request) {
    TranscriptRecorder* recorder = settings_.recordNew;
    if (!far_) {
        far_ = SocketStream::ConnectTo(*settings_.fallthrough, this);
        if (recorder) {
            farConn_ = recorder->NewConnection();
            recorder->Event(farConn_, kEventConnect);
            connect(far_, &SocketStream::connected, this,
                    [this, recorder] { recorder->Event(farConn_, kEventConnected); });
        }
        connect(far_, &SocketStream::readyRead, this, &ServeConnection::OnDeviceBytes);
        connect(far_, &SocketStream::readEnded, this, [this] { OnDeviceGone({}); });
        connect(far_, &SocketStream::failed, this, &ServeConnection::OnDeviceGone);
    }
    far_->Write(request);
    if (recorder) {
        recorder->Tx(farConn_, View(request));
    }
    queue_.push_back(Piece{QByteArray(), 0, false, true, key.id});
}

void ServeConnection::OnDeviceBytes() {
    while (far_ && !OverBound()) {
        const QByteArray bytes = far_->Read(kReadSize);
        if (bytes.isEmpty()) {
            break;
        }
        if (settings_.recordNew) {
            settings_.recordNew->Rx(farConn_, View(bytes));
        }
        qsizetype at = 0;
        for (const auto& m : farFramer_.Feed(View(bytes))) {
            const auto end = static_cast<qsizetype>(m.endInPiece);
            farPartial_ += bytes.mid(at, end - at);
            at = end;
            for (Piece& p : queue_) {
                if (p.fromDevice) {
                    p.fromDevice = false;
                    p.bytes = std::exchange(farPartial_, QByteArray());
                    queuedBytes_ += p.bytes.size();
                    break;
                }
            }
            farPartial_.clear();  // an answer nobody waits for is not passed on
        }
        farPartial_ += bytes.mid(at);
    }
    SendNext();
}

void ServeConnection::OnDeviceGone(const QString& reason) {
    if (!far_) {
        return;
    }
    const QString device = settings_.fallthrough->Text();
    if (TranscriptRecorder* recorder = settings_.recordNew) {
        recorder->Event(farConn_, reason.isEmpty()
                                      ? std::string(kEventClosedByPeer)
                                      : std::string(kEventErrorPrefix) + reason.toStdString());
        recorder->EndConnection(farConn_);
        recorder->Event(farConn_, kEventClosed);
    }
    const QString what = reason.isEmpty() ? QStringLiteral("closed the connection") : reason;
    print_(QStringLiteral("conn %1: the device at %2: %3").arg(conn_).arg(device, what));
    for (Piece& p : queue_) {
        if (p.fromDevice) {
            p.fromDevice = false;
            p.bytes = NotInTranscriptAnswer(
                p.id, QStringLiteral("not in transcript; the device at %1: %2").arg(device, what));
            queuedBytes_ += p.bytes.size();
        }
    }
    far_->deleteLater();
    far_ = nullptr;
    farFramer_ = HttpStreamFramer();
    farPartial_.clear();
    SendNext();
}

void ServeConnection::SendNext() {
    while (!waiting_ && !hangingUp_ && !queue_.empty()) {
        Piece& next = queue_.front();
        if (next.fromDevice) {
            break;
        }
        if (next.delayMs > 0) {
            const qint64 delay = next.delayMs;
            next.delayMs = 0;
            waiting_ = true;
            timer_.start(static_cast<int>(std::min<qint64>(delay, 3'600'000)));
            return;
        }
        const Piece piece = std::move(next);
        queue_.pop_front();
        queuedBytes_ -= piece.bytes.size();
        if (!piece.bytes.isEmpty()) {
            client_->Write(piece.bytes);
            waiting_ = client_->BytesToWrite() > 0;
        }
        if (piece.closeAfter) {
            // The device hung up here: so does this side, once the bytes have left.
            hangingUp_ = true;
            queue_.clear();
            queuedBytes_ = 0;
            client_->ShutdownWrite();
            lingerTimer_.start(kLingerMs);
            client_->ResumeReading();
        }
    }
    if (!OverBound()) {
        client_->ResumeReading();
        if (far_) {
            far_->ResumeReading();
        }
    }
    EndIfDone();
}

void ServeConnection::EndIfDone() {
    if (client_->Finished()) {
        deleteLater();
        return;
    }
    // The client has said all it will: once everything is answered, this side ends too.
    if (client_->AtEnd() && queue_.empty() && !waiting_ && !hangingUp_) {
        client_->ShutdownWrite();
        if (client_->Finished()) {
            deleteLater();
        }
    }
}

}  // namespace kyr::cli
