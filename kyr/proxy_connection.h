#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

#include "kyr/cli_support.h"
#include "kyr/exchange_reporter.h"
#include "kyr/socket_stream.h"
#include "transcript/transcript_recorder.h"

namespace kyr::cli {

// One client connection forwarded to the device. Bytes are passed on as they
// are read, never changed, joined on purpose or held; each read is recorded.
// At most kWindow bytes wait in either direction: when the far side is slow,
// reading stops (and TCP pushes back on the sender) until it has caught up.
// Each side's end of sending is passed on as such (a half-close), and the
// other direction stays open until it ends too.
class ProxyConnection : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kWindow = 256 * 1024;
    // A device that does not take the connection in this time counts as unreachable.
    static constexpr int kConnectTimeoutMs = 10000;
    // At the descriptor limit the device's connect is tried again this often
    // (within kConnectTimeoutMs), as the acceptor waits for a free descriptor.
    static constexpr int kRetryMs = 100;

    ProxyConnection(int clientDescriptor, const HostPort& device, TranscriptRecorder& recorder,
                    ExchangeReporter::Print print, QObject* parent);
    ~ProxyConnection() override;

    // Closes both sides now (the program is ending) and records it.
    void Shut();

  private:
    void ConnectDevice();
    void OnDeviceConnected();
    void OnDeviceFailed(const QString& reason);
    void OnClientFailed(const QString& reason);
    void OnDeviceEnded();
    void OnClientEnded();
    void PumpToDevice();
    void PumpToClient();
    void NoteUnanswered();
    void EndIfDone();
    void Finish();

    SocketStream* client_;
    SocketStream* device_;
    HostPort deviceAddress_;
    TranscriptRecorder& recorder_;
    std::uint64_t conn_;
    ExchangeReporter::Print print_;
    ExchangeReporter reporter_;
    QTimer connectTimer_;
    bool unansweredNoted_ = false;
    bool done_ = false;
};

}  // namespace kyr::cli
