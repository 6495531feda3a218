#include "refused_port.h"

#include <QHostAddress>
#include <QTcpServer>

namespace kyr::test {

quint16 RefusedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace kyr::test
