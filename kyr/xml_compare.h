#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kyr::cli {

// How two requests or two answers are compared.
struct CompareRules {
    // Attributes never compared, on any element. By default the request time
    // stamp and the session values, which change every run.
    QSet<QString> ignoredAttributes{QStringLiteral("time"), QStringLiteral("sid"),
                                    QStringLiteral("manager-id")};
    // Elements whose id attribute is a session value (the manager id again).
    QSet<QString> sessionIdElements{QStringLiteral("manager"), QStringLiteral("farmer")};
    bool strict = false;  // compare bytes, nothing ignored
};

// The differences between two XML bodies as paths:
// `/response/@status: "ok" -> "error"`, `/request/path/manager: only in B`.
// Attribute order, whitespace between elements, comments and processing
// instructions are not compared. A body that is not well-formed XML is
// compared as text. Empty when they are the same.
QStringList CompareBodies(const QByteArray& a, const QByteArray& b, const CompareRules& rules);

// Two recorded sides of one exchange, each the bytes of zero or more HTTP
// messages: the number of messages, each message's first line (request or
// status line) and its body are compared; other header lines (Host, the
// Content-Length that follows from the body) are not, unless strict.
QStringList CompareMessages(const QByteArray& a, const QByteArray& b, const CompareRules& rules);

// "at byte N: "...a..." -> "...b..."" around the first differing byte.
QString FirstByteDifference(const QByteArray& a, const QByteArray& b);

}  // namespace kyr::cli
