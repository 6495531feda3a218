#include "device_answers.h"

namespace kyr::test {

QByteArray HttpOk(const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
}

QByteArray OkAnswerBody(const QByteArray& id, const QByteArray& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"" + id +
           "\" status=\"ok\">" + inner + "</response>\r\n";
}

QByteArray OkAnswer(const QByteArray& id, const QByteArray& inner) {
    return HttpOk(OkAnswerBody(id, inner));
}

}  // namespace kyr::test
