#include "kyr/socket_stream.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QHostAddress>
#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kyr::cli {
namespace {

void SetNoDelay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The most one Read takes from the kernel.
constexpr qint64 kReadChunk = 64 * 1024;

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

SocketStream::SocketStream(int descriptor, QObject* parent)
    : QObject(parent), fd_(descriptor), connected_(descriptor >= 0) {
    if (fd_ >= 0) {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        SetNoDelay(fd_);
        Watch();
    }
}

SocketStream* SocketStream::ConnectTo(const HostPort& at, QObject* parent) {
    auto* stream = new SocketStream(-1, parent);
    stream->connected_ = false;
    const QHostAddress address(at.host);
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* six = reinterpret_cast<sockaddr_in6*>(&storage);
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(at.port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&six->sin6_addr, bytes.c, sizeof bytes.c);
        length = sizeof *six;
    } else if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* four = reinterpret_cast<sockaddr_in*>(&storage);
        four->sin_family = AF_INET;
        four->sin_port = htons(at.port);
        four->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof *four;
    } else {
        QMetaObject::invokeMethod(
            stream,
            [stream, at] {
                emit stream->failed(at.host + QStringLiteral(" is not an IP address"));
            },
            Qt::QueuedConnection);
        return stream;
    }
    stream->fd_ = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (stream->fd_ < 0) {
        stream->Fail(errno);
        return stream;
    }
    SetNoDelay(stream->fd_);
    if (::connect(stream->fd_, reinterpret_cast<sockaddr*>(&storage), length) == 0) {
        stream->connected_ = true;
        stream->Watch();
        QMetaObject::invokeMethod(stream, &SocketStream::connected, Qt::QueuedConnection);
    } else if (errno == EINPROGRESS) {
        // Writable once the connect has ended, either way.
        stream->writeNotifier_ =
            std::make_unique<QSocketNotifier>(stream->fd_, QSocketNotifier::Write);
        connect(stream->writeNotifier_.get(), &QSocketNotifier::activated, stream,
                &SocketStream::OnWritable);
    } else {
        stream->Fail(errno);
    }
    return stream;
}

SocketStream::~SocketStream() {
    Close();
}

void SocketStream::Watch() {
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &SocketStream::OnReadable);
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &SocketStream::OnWritable);
}

QByteArray SocketStream::Read(qint64 max) {
    if (fd_ < 0 || readEnded_ || !connected_ || max <= 0) {
        return {};
    }
    // Read into a buffer kept for it, then copy what came: a fresh buffer of
    // the whole window for every read cost a page-mapped allocation each time.
    thread_local char buffer[kReadChunk];
    const std::size_t asked = static_cast<std::size_t>(std::min<qint64>(max, kReadChunk));
    const ssize_t n = ::read(fd_, buffer, asked);
    if (n > 0) {
        drained_ = static_cast<std::size_t>(n) < asked;
        return QByteArray(buffer, static_cast<qsizetype>(n));
    }
    drained_ = true;
    if (n == 0) {
        readEnded_ = true;
        // Told from the event loop, never from inside the caller's own loop.
        QMetaObject::invokeMethod(this, &SocketStream::readEnded, Qt::QueuedConnection);
        if (readNotifier_) {
            readNotifier_->setEnabled(false);
        }
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        Fail(errno);
    }
    return {};
}

void SocketStream::OnReadable() {
    drained_ = false;
    emit readyRead();
    // The owner left bytes in the kernel: paused until it asks for more, or the
    // notifier would fire again at once. Left on otherwise (turning it off and
    // on for every read cost the event loop a wake-up each time).
    if (readNotifier_ && fd_ >= 0 && !drained_ && !readEnded_) {
        readNotifier_->setEnabled(false);
    }
}

void SocketStream::ResumeReading() {
    if (readNotifier_ && fd_ >= 0 && !readEnded_) {
        readNotifier_->setEnabled(true);
    }
}

void SocketStream::Write(const QByteArray& bytes) {
    if (fd_ < 0 || writeShut_ || shutWhenSent_ || bytes.isEmpty()) {
        return;
    }
    if (outAt_ > 0 && outAt_ == out_.size()) {
        out_.clear();
        outAt_ = 0;
    }
    out_ += bytes;
    if (connected_ && !writeNotifier_->isEnabled()) {
        SendQueued();
    }
}

void SocketStream::ShutdownWrite() {
    if (fd_ < 0 || writeShut_) {
        return;
    }
    shutWhenSent_ = true;
    if (connected_ && BytesToWrite() == 0) {
        SendQueued();
    }
}

void SocketStream::SendQueued() {
    while (outAt_ < out_.size()) {
        const ssize_t n =
            ::send(fd_, out_.constData() + outAt_, static_cast<std::size_t>(out_.size() - outAt_),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            outAt_ += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier_->setEnabled(true);
            return;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        Fail(n < 0 ? errno : EPIPE);
        return;
    }
    out_.clear();
    outAt_ = 0;
    writeNotifier_->setEnabled(false);
    if (shutWhenSent_ && !writeShut_) {
        writeShut_ = true;
        ::shutdown(fd_, SHUT_WR);
    }
}

void SocketStream::OnWritable() {
    if (!connected_) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
        writeNotifier_->setEnabled(false);
        writeNotifier_.release()->deleteLater();  // inside its own signal
        if (error != 0) {
            Fail(error);
            return;
        }
        connected_ = true;
        Watch();
        emit connected();
        if (fd_ >= 0 && (BytesToWrite() > 0 || shutWhenSent_)) {
            SendQueued();
        }
        return;
    }
    const bool had = BytesToWrite() > 0;
    SendQueued();
    if (had && fd_ >= 0) {
        emit bytesWritten();
    }
}

void SocketStream::Close() {
    // A notifier may be inside its own signal here (a failed read or write):
    // it goes from the event loop, never under its own feet.
    for (auto* notifier : {&readNotifier_, &writeNotifier_}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    out_.clear();
    outAt_ = 0;
}

void SocketStream::Fail(int error) {
    failureErrno_ = error;
    Close();
    const QString reason = ErrorText(error);
    QMetaObject::invokeMethod(
        this, [this, reason] { emit failed(reason); }, Qt::QueuedConnection);
}

}  // namespace kyr::cli
