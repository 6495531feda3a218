#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>

namespace kyr::test {

// The requests in a byte stream, framed as an HTTP server frames them: the
// head up to the first empty line, then as many body bytes as its
// Content-Length line says. Only a line that starts with the header's name
// counts: the same words inside another header's value are not that line. A
// request not yet complete at the end of the stream is left out.
QList<QByteArray> SplitRequests(const QByteArray& stream);

// One answer read back from a stream.
struct HttpAnswer {
    QByteArray statusLine;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray whole;  // status line to the end of the body

    QByteArray header(const QByteArray& name) const;  // the first of that name, any case
};

// One HTTP answer from the front of `stream`, which loses it; nothing when the
// stream does not hold a complete one yet.
std::optional<HttpAnswer> TakeAnswer(QByteArray& stream);

// What the console reads for a key: the text between the first double quote
// after the key's first occurrence and the next double quote.
QByteArray QuotedValueAfter(const QByteArray& text, const QByteArray& key);

// The value of the first attribute `name="..."` in a text.
QByteArray AttributeValue(const QByteArray& text, const QByteArray& name);

}  // namespace kyr::test
