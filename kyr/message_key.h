#pragma once

#include <QByteArray>
#include <QString>

namespace kyr::cli {

// What names an XML request or answer: the first element's id, command and
// category attributes (an answer has an id only). Read with QXmlStreamReader
// up to the first start tag, so a body cut short (or too big to keep) still
// has a key when its start tag is whole. A body whose start tags go beyond
// the XML limits (text/xml_bounds.h) is not read: the reader would take
// minutes over it.
struct MessageKey {
    QString element;  // "request", "response", ... ; empty when no start tag was read
    QString id;
    QString command;
    QString category;
    // Why the start tag was not read ("more than 64 attributes in one
    // element"); empty when it was or there was none.
    QString beyondLimits;

    bool operator==(const MessageKey&) const = default;
    // "G1000 add/login", "G1002", or "-" when there is nothing to name it by.
    QString Text() const;
};

MessageKey KeyOfBody(const QByteArray& body);

// The key of an HTTP message's body (everything after its first CRLF CRLF).
MessageKey KeyOfMessage(const QByteArray& message);

}  // namespace kyr::cli
