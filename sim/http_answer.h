#pragma once

#include <QByteArray>
#include <QString>

namespace kyr::sim {

// "HTTP/1.1 200 OK" with an XML body; the connection stays open.
QByteArray httpOk(const QByteArray& xmlBody);

// "HTTP/1.1 400 Bad Request" with the reason as one line of plain text; the
// connection stays open for the next request.
QByteArray httpBadRequest(const QString& reason);

}  // namespace kyr::sim
