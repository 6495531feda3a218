#include "sim/xml_tree.h"

#include <QXmlStreamReader>

namespace kyr::sim {
namespace {

XmlElement startElement(const QXmlStreamReader& reader) {
    XmlElement element;
    element.name = reader.qualifiedName().toString();
    for (const auto& attribute : reader.attributes()) {
        element.attributes.append(
            {attribute.qualifiedName().toString(), attribute.value().toString()});
    }
    return element;
}

QString readerError(const QXmlStreamReader& reader) {
    return QStringLiteral("line %1, column %2: %3")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

}  // namespace

const XmlElement* XmlElement::child(QStringView childName) const {
    for (const auto& element : children) {
        if (element.name == childName) {
            return &element;
        }
    }
    return nullptr;
}

std::optional<QString> XmlElement::attribute(QStringView attributeName) const {
    for (const auto& [key, value] : attributes) {
        if (key == attributeName) {
            return value;
        }
    }
    return std::nullopt;
}

QString XmlElement::attributeOr(QStringView attributeName, const QString& fallback) const {
    return attribute(attributeName).value_or(fallback);
}

QStringList XmlElement::attributeNames() const {
    QStringList names;
    for (const auto& attribute : attributes) {
        names.append(attribute.first);
    }
    return names;
}

XmlParseResult parseXmlDocument(const QByteArray& bytes) {
    QXmlStreamReader reader(bytes);
    std::vector<XmlElement> open;  // the elements whose end tag is still to come
    std::optional<XmlElement> root;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (open.size() >= kMaxXmlDepth) {
                return {std::nullopt,
                        QStringLiteral("elements nested deeper than %1").arg(kMaxXmlDepth)};
            }
            open.push_back(startElement(reader));
        } else if (token == QXmlStreamReader::EndElement) {
            XmlElement done = std::move(open.back());
            open.pop_back();
            if (open.empty()) {
                root = std::move(done);
            } else {
                open.back().children.push_back(std::move(done));
            }
        }
    }
    if (reader.hasError()) {
        return {std::nullopt, readerError(reader)};
    }
    if (!root) {
        return {std::nullopt, QStringLiteral("no root element")};
    }
    return {std::move(root), QString()};
}

const XmlElement* elementAt(const XmlElement& from, const QStringList& path) {
    const XmlElement* at = &from;
    for (const auto& step : path) {
        at = at->child(step);
        if (at == nullptr) {
            return nullptr;
        }
    }
    return at;
}

QString idAt(const XmlElement& from, const QStringList& path) {
    const auto* element = elementAt(from, path);
    return element == nullptr ? QString() : element->attributeOr(QStringLiteral("id"));
}

}  // namespace kyr::sim
