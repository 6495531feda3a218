#include "sim/http_answer.h"

#include "sim/session_keys.h"

namespace kyr::sim {
namespace {

QByteArray framed(const QByteArray& statusLine, const QByteArray& contentType,
                  const QByteArray& body) {
    return statusLine + QByteArrayLiteral("\r\nContent-Type: ") + contentType +
           QByteArrayLiteral("\r\nContent-Length: ") + QByteArray::number(body.size()) +
           QByteArrayLiteral("\r\nConnection: keep-alive\r\n\r\n") + body;
}

}  // namespace

QByteArray httpOk(const QByteArray& xmlBody) {
    return framed(QByteArrayLiteral("HTTP/1.1 200 OK"), QByteArrayLiteral("text/xml"), xmlBody);
}

QByteArray httpBadRequest(const QString& reason) {
    return framed(QByteArrayLiteral("HTTP/1.1 400 Bad Request"),
                  QByteArrayLiteral("text/plain; charset=utf-8"),
                  withoutSessionKeys(reason).toUtf8() + QByteArrayLiteral("\r\n"));
}

}  // namespace kyr::sim
