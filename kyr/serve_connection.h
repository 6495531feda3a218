#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

#include "kyr/cli_support.h"
#include "kyr/recorded_device.h"
#include "kyr/serve_tally.h"
#include "kyr/socket_stream.h"
#include "transcript/http_stream_framer.h"
#include "transcript/transcript_recorder.h"

namespace kyr::cli {

// What every connection of one kyr serve shares.
struct ServeSettings {
    bool paced = false;
    std::optional<HostPort> fallthrough;      // asked for what the transcript lacks
    TranscriptRecorder* recordNew = nullptr;  // records what the fallthrough device said
};

// One client of kyr serve. Each whole request is answered from the recorded
// device, answers in the order the requests came. An answer goes out in its
// recorded pieces, one write each, the next only once the one before has
// left; with recorded pacing each piece also waits its recorded delay. A
// request the transcript lacks goes to the fallthrough device when there is
// one (on a connection of this client's own), else it gets an error answer.
// The client's half-close ends only its sending: what it asked for is still
// answered, then this side closes too.
class ServeConnection : public QObject {
    Q_OBJECT
  public:
    using Print = std::function<void(const QString&)>;
    // Unsent answers beyond this stop reading the client until they have left.
    static constexpr qint64 kMaxUnsent = 1024 * 1024;
    // A request bigger than this is not forwarded to the fallthrough device.
    static constexpr qint64 kMaxForwarded = 1024 * 1024;

    ~ServeConnection() override;
    ServeConnection(int descriptor, int conn, RecordedDevice& device,
                    RecordedDevice::Cursor* sharedCursor, const ServeSettings& settings,
                    ServeTally& tally, Print print, QObject* parent);

  private:
    struct Piece {
        QByteArray bytes;
        qint64 delayMs = 0;
        bool closeAfter = false;  // on the last piece of an answer the device hung up after
        bool fromDevice = false;  // still to come from the fallthrough device
        QString id;               // of the request, for an error answer in its place
    };

    void OnReadyRead();
    void Answer(const HttpStreamFramer::Message& m, QByteArray request);
    void Forward(const MessageKey& key, const QByteArray& request);
    void OnDeviceBytes();
    void OnDeviceGone(const QString& reason);
    void SendNext();
    void Push(Piece piece);
    bool OverBound() const;
    void EndIfDone();

    SocketStream* client_;
    int conn_;
    RecordedDevice& device_;
    RecordedDevice::Cursor ownCursor_;
    RecordedDevice::Cursor* cursor_;
    const ServeSettings& settings_;
    ServeTally& tally_;
    Print print_;
    HttpStreamFramer framer_;
    QByteArray partial_;  // bytes of the request begun, when they may be forwarded
    std::deque<Piece> queue_;
    qint64 queuedBytes_ = 0;
    QTimer timer_;
    QTimer lingerTimer_;
    bool waiting_ = false;  // a piece is on a timer or still being written
    bool hangingUp_ = false;
    SocketStream* far_ = nullptr;  // the fallthrough device, connected on first need
    std::uint64_t farConn_ = 0;
    HttpStreamFramer farFramer_;
    QByteArray farPartial_;
};

}  // namespace kyr::cli
