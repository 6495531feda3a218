#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <optional>

#include "http_stream.h"
#include "sim_process.h"

namespace kyr::sim::test {

using kyr::test::HttpAnswer;
using kyr::test::QuotedValueAfter;
using kyr::test::TakeAnswer;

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
