#pragma once

#include <QObject>
#include <QTcpSocket>
#include <cstdint>
#include <memory>

#include "kyr/cli_support.h"
#include "kyr/exchange_reporter.h"
#include "transcript/transcript_recorder.h"

namespace kyr::cli {

// One client connection forwarded to the device. Bytes are passed on as they
// are read, never changed, joined on purpose or held; each read is recorded.
// At most kWindow bytes wait in either direction: when the far side is slow,
// reading stops (and TCP pushes back on the sender) until it has caught up.
class ProxyConnection : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kWindow = 256 * 1024;

    ProxyConnection(QTcpSocket* client, const HostPort& device, TranscriptRecorder& recorder,
                    ExchangeReporter::Print print, QObject* parent);
    ~ProxyConnection() override;

    // Closes both sides now (the program is ending) and records it.
    void Shut();

    bool Done() const { return done_; }

  signals:
    void finished();

  private:
    void OnDeviceConnected();
    void OnDeviceError(QAbstractSocket::SocketError error);
    void OnDeviceClosed();
    void OnClientClosed();
    void PumpToDevice();
    void PumpToClient();
    void Finish();
    void DeleteWhenIdle();

    QTcpSocket* client_;
    QTcpSocket* device_;
    TranscriptRecorder& recorder_;
    std::uint64_t conn_;
    ExchangeReporter reporter_;
    bool deviceUp_ = false;
    bool pumpingToDevice_ = false;
    bool pumpingToClient_ = false;
    bool done_ = false;
};

}  // namespace kyr::cli
