#include "sim_client.h"

#include <QDeadlineTimer>
#include <QHostAddress>

namespace kyr::sim::test {

bool SimClient::connectTo(quint16 port) {
    m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return m_socket.waitForConnected(kPatience);
}

void SimClient::send(const QByteArray& bytes) {
    m_socket.write(bytes);
    m_socket.waitForBytesWritten(kPatience);
}

void SimClient::sendByteByByte(const QByteArray& bytes) {
    for (const char byte : bytes) {
        send(QByteArray(1, byte));
    }
}

std::optional<HttpAnswer> SimClient::readAnswer(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (auto answer = TakeAnswer(m_stream)) {
            return answer;
        }
        if (deadline.hasExpired() || !m_socket.waitForReadyRead(int(deadline.remainingTime()))) {
            m_stream += m_socket.readAll();
            return TakeAnswer(m_stream);
        }
        m_stream += m_socket.readAll();
    }
}

QByteArray SimClient::readArrival(int timeoutMs) {
    if (m_socket.bytesAvailable() == 0) {
        m_socket.waitForReadyRead(timeoutMs);
    }
    const QByteArray arrival = m_socket.readAll();
    m_stream += arrival;
    return arrival;
}

bool SimClient::staysQuietFor(int ms) {
    return m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(ms);
}

bool SimClient::waitForClosed(int timeoutMs) {
    if (m_socket.state() == QAbstractSocket::UnconnectedState) {
        return true;
    }
    // Reading on drains whatever comes before the close.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_socket.state() != QAbstractSocket::UnconnectedState) {
        m_socket.waitForReadyRead(100);
        m_stream += m_socket.readAll();
    }
    return m_socket.state() == QAbstractSocket::UnconnectedState;
}

}  // namespace kyr::sim::test

namespace kyr::sim::test {

void SimClient::close() {
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        m_socket.waitForDisconnected(kPatience);
    }
}

}  // namespace kyr::sim::test
