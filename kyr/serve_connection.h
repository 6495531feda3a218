#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <functional>

#include "kyr/recorded_device.h"
#include "transcript/http_stream_framer.h"

namespace kyr::cli {

// One client of kyr serve. Each whole request is answered from the recorded
// device, answers in the order the requests came. An answer goes out in its
// recorded pieces, one write each, the next only once the one before has
// left; with recorded pacing each piece also waits its recorded delay.
class ServeConnection : public QObject {
    Q_OBJECT
  public:
    using Print = std::function<void(const QString&)>;
    ServeConnection(QTcpSocket* socket, int conn, RecordedDevice& device, bool paced, Print print,
                    QObject* parent);

  private:
    struct Piece {
        QByteArray bytes;
        qint64 delayMs;
        bool closeAfter;  // on the last piece of an answer the device hung up after
    };

    void OnReadyRead();
    void Answer(const HttpStreamFramer::Message& m);
    void SendNext();

    QTcpSocket* socket_;
    int conn_;
    RecordedDevice& device_;
    bool paced_;
    Print print_;
    HttpStreamFramer framer_;
    std::deque<Piece> queue_;
    QTimer timer_;
    bool waiting_ = false;  // a piece is on a timer or still being written
};

}  // namespace kyr::cli
