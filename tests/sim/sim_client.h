#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpSocket>
#include <optional>

#include "sim_process.h"

namespace kyr::sim::test {

struct HttpAnswer {
    QByteArray statusLine;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    QByteArray whole;  // status line to the end of the body
};

// One HTTP answer from the front of `stream`, which loses it; nothing when the
// stream does not hold a complete one yet.
std::optional<HttpAnswer> takeAnswer(QByteArray& stream);

// What the console reads for a key: the text between the first double quote
// after the key's first occurrence and the next double quote.
QByteArray quotedValueAfter(const QByteArray& text, const QByteArray& key);

// A client socket on 127.0.0.1 that reads answers the way a test needs them.
class SimClient {
  public:
    bool connectTo(quint16 port);
    void send(const QByteArray& bytes);
    // One byte per write, each written out before the next.
    void sendByteByByte(const QByteArray& bytes);

    std::optional<HttpAnswer> readAnswer(int timeoutMs = kPatience);
    // The bytes of the next arrival: what one wait for data brings.
    QByteArray readArrival(int timeoutMs = kPatience);
    // True when no byte arrives within `ms`.
    bool staysQuietFor(int ms);
    bool waitForClosed(int timeoutMs = kPatience);
    // Ends the connection from this side.
    void close();
    const QByteArray& pending() const { return m_stream; }

  private:
    QTcpSocket m_socket;
    QByteArray m_stream;  // arrived, not yet taken
};

}  // namespace kyr::sim::test
