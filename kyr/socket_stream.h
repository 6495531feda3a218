#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>

#include "kyr/cli_support.h"

namespace kyr::cli {

// One TCP connection on a plain non-blocking descriptor, for kyr record and
// kyr serve. Unlike QTcpSocket it keeps the two directions apart: the peer's
// end of sending (a half-close, `shutdown(SHUT_WR)`, `nc -N`) is told as
// readEnded() while this side can still write, and ShutdownWrite() ends this
// side's sending once what is queued has left. Reading is paused whenever the
// owner stops taking bytes before the kernel had none left (so a slow far side
// pushes back through TCP), and goes on with ResumeReading().
class SocketStream : public QObject {
    Q_OBJECT
  public:
    // Takes a connected descriptor (from the acceptor) and closes it at the end.
    explicit SocketStream(int descriptor, QObject* parent = nullptr);
    // Connects to at (an IP address): connected() or failed() follows.
    static SocketStream* ConnectTo(const HostPort& at, QObject* parent);
    ~SocketStream() override;

    // Up to max bytes the peer sent; empty when none are there now (see AtEnd()).
    QByteArray Read(qint64 max);
    // Queues bytes and sends what the kernel takes now.
    void Write(const QByteArray& bytes);
    qint64 BytesToWrite() const { return static_cast<qint64>(out_.size()) - outAt_; }
    // Ends this side's sending once everything queued is sent.
    void ShutdownWrite();
    // Closes the descriptor now; nothing more is sent or read.
    void Close();
    void ResumeReading();

    bool IsConnected() const { return connected_; }
    // The errno of the failure told by failed(), 0 before one.
    int FailureErrno() const { return failureErrno_; }
    bool AtEnd() const { return readEnded_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Both directions are over (or the descriptor is closed).
    bool Finished() const { return fd_ < 0 || (readEnded_ && writeShut_); }

  signals:
    void connected();
    void readyRead();
    void bytesWritten();
    void readEnded();
    // The connection failed (refused, reset, unreachable); the descriptor is closed.
    void failed(const QString& reason);

  private:
    void Watch();
    void OnReadable();
    void OnWritable();
    void SendQueued();
    void Fail(int error);

    int fd_ = -1;
    int failureErrno_ = 0;
    bool connected_ = false;
    bool readEnded_ = false;
    bool writeShut_ = false;
    bool shutWhenSent_ = false;
    bool drained_ = false;  // the last Read found the kernel empty
    QByteArray out_;
    qsizetype outAt_ = 0;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
};

}  // namespace kyr::cli
