#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kyr::cli {

// A part of an XML body that a comparison leaves out, written as a small
// XPath: "/request/@time" (an attribute of the element at that path),
// "/response/session" (an element, with everything in it), "//manager/@id"
// (at any depth), "*" for any one element name, and "status" or "@status"
// (that attribute on every element).
struct IgnorePath {
    bool anyDepth = false;  // "//": the path may start at any element
    QStringList elements;   // names from the root (or from anywhere), "*" matches any
    QString attribute;      // empty: the element itself

    // Nothing, with error set, when the text is not such a path.
    static std::optional<IgnorePath> Parse(const QString& text, QString& error);

    // Whether the element at `path` (names from the root), or its attribute, is left out.
    bool MatchesElement(const QStringList& path) const;
    bool MatchesAttribute(const QStringList& path, const QString& name) const;
};

}  // namespace kyr::cli
