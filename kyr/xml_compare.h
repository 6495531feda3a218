#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "kyr/ignore_path.h"
#include "link/session_values.h"

namespace kyr::cli {

// How two requests or two answers are compared.
struct CompareRules {
    // Left out of every comparison: by default the request's time stamp,
    // which changes every run; --ignore adds more.
    std::vector<IgnorePath> ignored{
        IgnorePath{false, {QStringLiteral("request")}, QStringLiteral("time")}};
    // Each side's session, learned from its own login answer: a value that
    // is A's session id (or manager id) on A's side and B's on B's side is
    // the same value, whatever its text. Anything else that differs, a stale
    // session id among them, is a difference.
    SessionValues sessionA;
    SessionValues sessionB;
    bool strict = false;  // compare bytes, nothing left out
};

// One difference: where it is and what it is. `attribute`, `valueA` and
// `valueB` say it again for a report that marks it in both texts (an empty
// attribute and a non-empty value: element text).
struct Difference {
    QString where;   // "answer /response/@status", "request header Connection", ...
    QString detail;  // "\"ok\" -> \"error\"", "only in B (\"no\")", ...
    QString attribute;
    QString valueA;
    QString valueB;

    // "WHERE: DETAIL" (or DETAIL alone without a place), as valid UTF-8 with
    // every byte a person cannot read shown as the project shows bytes.
    QString Text() const;
};

// The differences of two messages, and notes on how parts were compared
// (a body beyond the XML limits is compared as bytes, and says why).
struct Comparison {
    std::vector<Difference> differences;
    QStringList notes;

    QStringList Lines() const;
};

// The differences between two XML bodies as paths:
// `/response/@status: "ok" -> "error"`, `/request/path/manager: only in B`.
// Attribute order, whitespace between elements, comments and processing
// instructions are not compared. A body that is not well-formed XML, or that
// goes beyond the XML limits (64 attributes an element, ...), is compared as
// bytes; the second with a note. Bodies equal in bytes once each side's own
// session values (whole values) and the request's time stamp are marked
// alike are the same without being parsed (or checked against the limits).
Comparison CompareBodies(const QByteArray& a, const QByteArray& b, const CompareRules& rules);

// Two recorded sides of one exchange, each the bytes of zero or more HTTP
// messages: the number of messages, each message's first line, its header
// fields and its body are compared. Host, Content-Length and Date are not:
// they follow from where a request went, from the body (compared itself)
// and from the clock. `part` ("request", "answer") starts every place.
Comparison CompareMessages(const QByteArray& a, const QByteArray& b, const CompareRules& rules,
                           const QString& part = {});

// "at byte N: "...a..." -> "...b..."" around the first differing byte.
QString FirstByteDifference(const QByteArray& a, const QByteArray& b);

}  // namespace kyr::cli
