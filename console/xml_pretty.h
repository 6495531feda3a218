#pragma once

#include <QByteArray>
#include <QString>

namespace kyr {

// The XML of a record, indented for reading; or, for bytes that are not
// well-formed XML, the parser's message and the byte where it failed.
struct PrettyXml {
    bool ok = false;
    QString text;              // the indented XML (ok) or the message (not ok)
    qsizetype errorByte = -1;  // offset in the record's bytes where the parser stopped
};

// Reads bytes[bodyOffset..] with QXmlStreamReader and writes it again with
// QXmlStreamWriter's indentation. Nothing is shared: it may run on any thread.
PrettyXml PrettyPrintXml(const QByteArray& bytes, qsizetype bodyOffset);

}  // namespace kyr
