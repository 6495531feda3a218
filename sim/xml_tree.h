#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <optional>
#include <vector>

namespace kyr::sim {

// A request body as a tree of elements; text between elements is not kept,
// since no request of the protocol carries any.
struct XmlElement {
    QString name;
    QList<QPair<QString, QString>> attributes;  // in document order
    std::vector<XmlElement> children;

    const XmlElement* child(QStringView childName) const;
    std::optional<QString> attribute(QStringView attributeName) const;
    QString attributeOr(QStringView attributeName, const QString& fallback = {}) const;
    QStringList attributeNames() const;
};

struct XmlParseResult {
    std::optional<XmlElement> root;
    QString error;  // set when root is empty
};

// Nesting deeper than this is refused; no request comes near it, and it keeps
// the tree's teardown shallow.
inline constexpr std::size_t kMaxXmlDepth = 64;

// Reads a whole document with QXmlStreamReader; anything not well-formed fails.
XmlParseResult parseXmlDocument(const QByteArray& bytes);

// The "id" attribute of the first child element with that name, walking down
// `path` from `from`; empty when any step is missing.
QString idAt(const XmlElement& from, const QStringList& path);

// The element reached by walking down `path`, or null.
const XmlElement* elementAt(const XmlElement& from, const QStringList& path);

}  // namespace kyr::sim
