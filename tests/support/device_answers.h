#pragma once

#include <QByteArray>

namespace kyr::test {

// The bytes a device sends for an answer body: a 200 status line, the same
// headers kyr-sim writes, the empty line, then the body.
QByteArray HttpOk(const QByteArray& body);

// The body of an "ok" answer to request `id`, holding `inner` in its response
// element (a session element for a login, nothing for most others).
QByteArray OkAnswerBody(const QByteArray& id, const QByteArray& inner = "\r\n");

// HttpOk(OkAnswerBody(id, inner)): what a device answers a request it took.
QByteArray OkAnswer(const QByteArray& id, const QByteArray& inner = "\r\n");

}  // namespace kyr::test
