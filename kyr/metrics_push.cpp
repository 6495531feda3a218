#include "kyr/metrics_push.h"

#include <QTcpSocket>
#include <QUrl>

namespace kyr {
namespace {

QByteArray GroupValue(const char* label, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    bool plain = !utf8.isEmpty();
    for (const char c : utf8) {
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == '~');
    }
    if (plain) {
        return QByteArray("/") + label + "/" + utf8;
    }
    const QByteArray encoded =
        utf8.isEmpty() ? QByteArray("=") : utf8.toBase64(QByteArray::Base64UrlEncoding);
    return QByteArray("/") + label + "@base64/" + encoded;
}

}  // namespace

QByteArray PushGroupPath(const QString& job, const QString& instance) {
    return "/metrics" + GroupValue("job", job) + GroupValue("instance", instance);
}

QString PushMetrics(const QString& url, const QString& job, const QString& instance,
                    const QByteArray& text, int timeoutMs) {
    const QUrl gateway(url, QUrl::StrictMode);
    if (!gateway.isValid() || gateway.scheme() != QLatin1String("http") ||
        gateway.host().isEmpty()) {
        return QStringLiteral("--push '%1' is not an http://HOST:PORT address").arg(url);
    }
    QByteArray prefix = gateway.path(QUrl::FullyEncoded).toUtf8();
    while (prefix.endsWith('/')) {
        prefix.chop(1);
    }
    const auto port = static_cast<quint16>(gateway.port(80));
    QByteArray request = "PUT " + prefix + PushGroupPath(job, instance) +
                         " HTTP/1.1\r\nHost: " + gateway.host(QUrl::FullyEncoded).toUtf8() + ":" +
                         QByteArray::number(port) +
                         "\r\nContent-Type: text/plain; version=0.0.4\r\nContent-Length: " +
                         QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
    QTcpSocket socket;
    socket.connectToHost(gateway.host(), port);
    if (!socket.waitForConnected(timeoutMs)) {
        return QStringLiteral("cannot reach the Pushgateway %1: %2").arg(url, socket.errorString());
    }
    socket.write(request);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState &&
           socket.waitForReadyRead(timeoutMs)) {
        answer += socket.readAll();
    }
    answer += socket.readAll();
    const QByteArray status = answer.left(answer.indexOf("\r\n"));
    // "HTTP/1.1 200 OK" or 202 Accepted: the gateway took the group.
    const QList<QByteArray> words = status.split(' ');
    if (words.size() < 2 || !words[0].startsWith("HTTP/1.") ||
        (words[1] != "200" && words[1] != "202")) {
        const QByteArray body = answer.mid(answer.indexOf("\r\n\r\n") + 4).trimmed().left(300);
        return QStringLiteral("the Pushgateway %1 refused the metrics: %2 %3")
            .arg(url, QString::fromUtf8(status.isEmpty() ? "no answer" : status),
                 QString::fromUtf8(body));
    }
    return {};
}

}  // namespace kyr
