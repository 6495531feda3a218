#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kyr::cli {

// Bytes as lines a person can read without losing any, by the project's one
// rule (text/visible_bytes.h): a line ends after each LF, which shows as
// "\n" at its end; CR as "\r", TAB as "\t", a backslash as "\\", other
// control bytes and bytes that are not UTF-8 as "\xNN". Valid UTF-8 text is
// kept as it is.
QStringList VisibleLines(const QByteArray& bytes);

// Rows of 16 bytes: "0000  50 4f 53 54 ...  POST....", non-printable as '.'.
QStringList HexRows(const QByteArray& bytes);

// An XML body indented two spaces a level, or an empty string when the body
// is not well-formed XML. Derived for reading only.
QString PrettyXml(const QByteArray& body);

}  // namespace kyr::cli
