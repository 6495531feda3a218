#include "sim_client.h"

#include <QDeadlineTimer>
#include <QHostAddress>

namespace kyr::sim::test {

QByteArray HttpAnswer::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

std::optional<HttpAnswer> takeAnswer(QByteArray& stream) {
    const auto headEnd = stream.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return std::nullopt;
    }
    HttpAnswer answer;
    const auto lines = stream.left(headEnd).split('\n');
    answer.statusLine = lines.value(0).trimmed();
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const auto colon = lines[index].indexOf(':');
        answer.headers.append(
            {lines[index].left(colon).trimmed(), lines[index].mid(colon + 1).trimmed()});
    }
    const auto length = answer.header("Content-Length").toLongLong();
    const auto total = headEnd + 4 + length;
    if (stream.size() < total) {
        return std::nullopt;
    }
    answer.body = stream.mid(headEnd + 4, length);
    answer.whole = stream.left(total);
    stream.remove(0, total);
    return answer;
}

QByteArray quotedValueAfter(const QByteArray& text, const QByteArray& key) {
    const auto at = text.indexOf(key);
    if (at < 0) {
        return {};
    }
    const auto open = text.indexOf('"', at);
    if (open < 0) {
        return {};
    }
    const auto close = text.indexOf('"', open + 1);
    return close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1);
}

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
        if (auto answer = takeAnswer(m_stream)) {
            return answer;
        }
        if (deadline.hasExpired() || !m_socket.waitForReadyRead(int(deadline.remainingTime()))) {
            m_stream += m_socket.readAll();
            return takeAnswer(m_stream);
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
