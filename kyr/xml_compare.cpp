#include "kyr/xml_compare.h"

#include <QMap>
#include <QXmlStreamReader>
#include <optional>

#include "transcript/http_stream_framer.h"

namespace kyr::cli {
namespace {

struct XmlNode {
    QString name;
    QMap<QString, QString> attributes;  // sorted: order does not count
    QString text;
    QList<XmlNode> children;
};

std::optional<XmlNode> ParseXml(const QByteArray& body) {
    QXmlStreamReader reader(body);
    XmlNode document;
    QList<XmlNode*> open{&document};
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                XmlNode node;
                node.name = reader.qualifiedName().toString();
                for (const QXmlStreamAttribute& a : reader.attributes()) {
                    node.attributes.insert(a.qualifiedName().toString(), a.value().toString());
                }
                open.last()->children.append(node);
                open.append(&open.last()->children.last());
                break;
            }
            case QXmlStreamReader::EndElement:
                open.removeLast();
                break;
            case QXmlStreamReader::Characters:
                if (!reader.isWhitespace()) {
                    open.last()->text += reader.text();
                }
                break;
            default:
                break;
        }
    }
    if (reader.hasError() || document.children.size() != 1) {
        return std::nullopt;
    }
    return document.children.first();
}

QString Quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool Ignored(const XmlNode& node, const QString& attribute, const CompareRules& rules) {
    return rules.ignoredAttributes.contains(attribute) ||
           (attribute == QStringLiteral("id") && rules.sessionIdElements.contains(node.name));
}

void CompareAttributes(const XmlNode& a, const XmlNode& b, const QString& path,
                       const CompareRules& rules, QStringList& out) {
    QStringList names = a.attributes.keys() + b.attributes.keys();
    names.removeDuplicates();
    names.sort();
    for (const QString& name : names) {
        if (Ignored(a, name, rules)) {
            continue;
        }
        const QString at = path + QStringLiteral("/@") + name;
        if (!b.attributes.contains(name)) {
            out << at + QStringLiteral(": only in A (") + Quoted(a.attributes[name]) + u')';
        } else if (!a.attributes.contains(name)) {
            out << at + QStringLiteral(": only in B (") + Quoted(b.attributes[name]) + u')';
        } else if (a.attributes[name] != b.attributes[name]) {
            out << at + QStringLiteral(": ") + Quoted(a.attributes[name]) + QStringLiteral(" -> ") +
                       Quoted(b.attributes[name]);
        }
    }
}

// "/request/path/manager" or, among siblings of the same name, "item[2]".
QString ChildPath(const QString& path, const QList<XmlNode>& siblings, qsizetype index) {
    const QString& name = siblings[index].name;
    int same = 0;
    int position = 0;
    for (qsizetype i = 0; i < siblings.size(); ++i) {
        if (siblings[i].name == name) {
            ++same;
            if (i <= index) {
                ++position;
            }
        }
    }
    QString p = path + u'/' + name;
    return same > 1 ? p + QStringLiteral("[%1]").arg(position) : p;
}

void CompareNodes(const XmlNode& a, const XmlNode& b, const QString& path,
                  const CompareRules& rules, QStringList& out) {
    if (a.name != b.name) {
        out << path + QStringLiteral(": <") + a.name + QStringLiteral("> -> <") + b.name + u'>';
        return;
    }
    CompareAttributes(a, b, path, rules, out);
    if (a.text != b.text) {
        out << path + QStringLiteral("/text(): ") + Quoted(a.text) + QStringLiteral(" -> ") +
                   Quoted(b.text);
    }
    const qsizetype n = std::max(a.children.size(), b.children.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (i >= b.children.size()) {
            out << ChildPath(path, a.children, i) + QStringLiteral(": only in A");
        } else if (i >= a.children.size()) {
            out << ChildPath(path, b.children, i) + QStringLiteral(": only in B");
        } else {
            CompareNodes(a.children[i], b.children[i], ChildPath(path, a.children, i), rules, out);
        }
    }
}

struct Message {
    QByteArray firstLine;
    QByteArray head;
    QByteArray body;
};

// The messages in bytes, cut by their lengths; bytes after the last whole
// one are a message of their own (an answer cut short).
QList<Message> SplitMessages(const QByteArray& bytes) {
    QList<Message> messages;
    HttpStreamFramer framer;
    qsizetype start = 0;
    for (const auto& m :
         framer.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        const QByteArray whole = bytes.mid(start, static_cast<qsizetype>(m.endInPiece) - start);
        start = static_cast<qsizetype>(m.endInPiece);
        const qsizetype headEnd = whole.indexOf("\r\n\r\n");
        messages.append(
            {whole.left(whole.indexOf("\r\n")), whole.left(headEnd), whole.mid(headEnd + 4)});
    }
    if (start < bytes.size()) {
        const QByteArray rest = bytes.mid(start);
        const qsizetype headEnd = rest.indexOf("\r\n\r\n");
        const qsizetype lineEnd = rest.indexOf("\r\n");
        messages.append({lineEnd < 0 ? rest : rest.left(lineEnd),
                         headEnd < 0 ? rest : rest.left(headEnd),
                         headEnd < 0 ? QByteArray() : rest.mid(headEnd + 4)});
    }
    return messages;
}

QString Excerpt(const QByteArray& bytes, qsizetype at) {
    const qsizetype from = std::max<qsizetype>(0, at - 10);
    QString text = QString::fromLatin1(bytes.mid(from, 30));
    text.replace(QStringLiteral("\r"), QStringLiteral("\\r"))
        .replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    return Quoted(text);
}

}  // namespace

QString FirstByteDifference(const QByteArray& a, const QByteArray& b) {
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    return QStringLiteral("at byte %1: %2 -> %3").arg(at).arg(Excerpt(a, at), Excerpt(b, at));
}

QStringList CompareBodies(const QByteArray& a, const QByteArray& b, const CompareRules& rules) {
    QStringList out;
    const std::optional<XmlNode> x = ParseXml(a);
    const std::optional<XmlNode> y = ParseXml(b);
    if (x && y) {
        CompareNodes(*x, *y, u'/' + x->name, rules, out);
    } else if (a != b) {
        out << QStringLiteral("body (not XML) differs ") + FirstByteDifference(a, b);
    }
    return out;
}

QStringList CompareMessages(const QByteArray& a, const QByteArray& b, const CompareRules& rules) {
    QStringList out;
    if (rules.strict) {
        if (a != b) {
            out << QStringLiteral("bytes differ ") + FirstByteDifference(a, b);
        }
        return out;
    }
    const QList<Message> x = SplitMessages(a);
    const QList<Message> y = SplitMessages(b);
    if (x.size() != y.size()) {
        out << QStringLiteral("%1 message(s) -> %2").arg(x.size()).arg(y.size());
    }
    for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
        if (x[i].firstLine != y[i].firstLine) {
            out << QStringLiteral("first line: ") + Quoted(QString::fromUtf8(x[i].firstLine)) +
                       QStringLiteral(" -> ") + Quoted(QString::fromUtf8(y[i].firstLine));
        }
        out << CompareBodies(x[i].body, y[i].body, rules);
    }
    return out;
}

}  // namespace kyr::cli
