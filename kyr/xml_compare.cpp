#include "kyr/xml_compare.h"

#include <QHash>
#include <QMap>
#include <QXmlStreamReader>
#include <cstring>
#include <optional>

#include "text/visible_bytes.h"
#include "text/xml_bounds.h"
#include "transcript/http_stream_framer.h"

namespace kyr::cli {
namespace {

struct XmlNode {
    QString name;
    QMap<QString, QString> attributes;  // sorted: order does not count
    QString text;
    QList<XmlNode> children;
};

// Bytes as the project shows them to a person: valid UTF-8, no control byte.
QString Shown(QByteArrayView bytes) {
    return QString::fromStdString(
        VisibleBytes(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size()))));
}

QString Shown(const QString& text) {
    return QString::fromStdString(VisibleBytes(text.toStdString()));
}

QString Quoted(const QString& s) {
    return QLatin1Char('"') + Shown(s) + QLatin1Char('"');
}

QString Quoted(QByteArrayView bytes) {
    return QLatin1Char('"') + Shown(bytes) + QLatin1Char('"');
}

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

// Walks two parsed bodies side by side and collects what differs.
class NodeComparer {
  public:
    NodeComparer(const CompareRules& rules, std::vector<Difference>& out)
        : rules_(rules), out_(out) {}

    void Nodes(const XmlNode& a, const XmlNode& b, const QString& path, QStringList& names) {
        if (a.name != b.name) {
            Add(path, QStringLiteral("<") + a.name + QStringLiteral("> -> <") + b.name + u'>');
            return;
        }
        Attributes(a, b, path, names);
        if (!SameValue(a.text, b.text)) {
            out_.push_back({path + QStringLiteral("/text()"),
                            Quoted(a.text) + QStringLiteral(" -> ") + Quoted(b.text),
                            {},
                            a.text,
                            b.text});
        }
        const QHash<QString, int> countA = NameCounts(a.children);
        const QHash<QString, int> countB = NameCounts(b.children);
        QHash<QString, int> seen;
        const qsizetype n = std::max(a.children.size(), b.children.size());
        for (qsizetype i = 0; i < n; ++i) {
            const XmlNode& child = i < a.children.size() ? a.children[i] : b.children[i];
            const int position = ++seen[child.name];
            const int same = std::max(countA.value(child.name), countB.value(child.name));
            const QString at = path + u'/' + child.name +
                               (same > 1 ? QStringLiteral("[%1]").arg(position) : QString());
            names.append(child.name);
            if (!Ignored(names)) {
                if (i >= b.children.size()) {
                    Add(at, QStringLiteral("only in A"));
                } else if (i >= a.children.size()) {
                    Add(at, QStringLiteral("only in B"));
                } else {
                    Nodes(a.children[i], b.children[i], at, names);
                }
            }
            names.removeLast();
        }
    }

  private:
    static QHash<QString, int> NameCounts(const QList<XmlNode>& nodes) {
        QHash<QString, int> counts;
        for (const XmlNode& n : nodes) {
            ++counts[n.name];
        }
        return counts;
    }

    bool Ignored(const QStringList& names) const {
        for (const IgnorePath& p : rules_.ignored) {
            if (p.MatchesElement(names)) {
                return true;
            }
        }
        return false;
    }

    bool Ignored(const QStringList& names, const QString& attribute) const {
        for (const IgnorePath& p : rules_.ignored) {
            if (p.MatchesAttribute(names, attribute)) {
                return true;
            }
        }
        return false;
    }

    // Equal text, or each side's own session value. A value that is one
    // side's session is the same only as the other side's own: a stale
    // session id equal in text is still a difference.
    bool SameValue(const QString& a, const QString& b) const {
        const SessionValues& x = rules_.sessionA;
        const SessionValues& y = rules_.sessionB;
        for (const auto& [ownA, ownB] :
             {std::pair{&x.sessionId, &y.sessionId}, std::pair{&x.managerId, &y.managerId},
              std::pair{&x.farmerId, &y.farmerId}}) {
            const bool isA = !ownA->empty() && a == QString::fromStdString(*ownA);
            const bool isB = !ownB->empty() && b == QString::fromStdString(*ownB);
            if (isA || isB) {
                return isA && isB;
            }
        }
        return a == b;
    }

    void Attributes(const XmlNode& a, const XmlNode& b, const QString& path,
                    const QStringList& names) {
        QStringList all = a.attributes.keys() + b.attributes.keys();
        all.removeDuplicates();
        all.sort();
        for (const QString& name : all) {
            if (Ignored(names, name)) {
                continue;
            }
            const QString at = path + QStringLiteral("/@") + name;
            const auto x = a.attributes.constFind(name);
            const auto y = b.attributes.constFind(name);
            if (y == b.attributes.cend()) {
                out_.push_back(
                    {at, QStringLiteral("only in A (") + Quoted(*x) + u')', name, *x, {}});
            } else if (x == a.attributes.cend()) {
                out_.push_back(
                    {at, QStringLiteral("only in B (") + Quoted(*y) + u')', name, {}, *y});
            } else if (!SameValue(*x, *y)) {
                out_.push_back(
                    {at, Quoted(*x) + QStringLiteral(" -> ") + Quoted(*y), name, *x, *y});
            }
        }
    }

    void Add(const QString& where, const QString& detail) {
        out_.push_back({where, detail, {}, {}, {}});
    }

    const CompareRules& rules_;
    std::vector<Difference>& out_;
};

struct Message {
    QByteArray firstLine;
    QByteArray head;
    QByteArray body;
};

Message MessageOf(const QByteArray& whole) {
    const qsizetype headEnd = whole.indexOf("\r\n\r\n");
    const qsizetype lineEnd = whole.indexOf("\r\n");
    return {lineEnd < 0 ? whole : whole.left(lineEnd), headEnd < 0 ? whole : whole.left(headEnd),
            headEnd < 0 ? QByteArray() : whole.mid(headEnd + 4)};
}

// The messages in bytes, cut by their lengths; bytes after the last whole
// one are a message of their own (an answer cut short).
QList<Message> SplitMessages(const QByteArray& bytes) {
    QList<Message> messages;
    HttpStreamFramer framer;
    qsizetype start = 0;
    for (const auto& m :
         framer.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        messages.append(MessageOf(bytes.mid(start, static_cast<qsizetype>(m.endInPiece) - start)));
        start = static_cast<qsizetype>(m.endInPiece);
    }
    if (start < bytes.size()) {
        messages.append(MessageOf(bytes.mid(start)));
    }
    return messages;
}

// Header fields by lower-case name, in order, without the ones that follow
// from elsewhere (where the request went, the body's length, the clock).
QMap<QByteArray, QList<QByteArray>> Fields(const QByteArray& head) {
    QMap<QByteArray, QList<QByteArray>> fields;
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (line.isEmpty()) {
            continue;
        }
        const QByteArray name = (colon < 0 ? line : line.left(colon)).trimmed().toLower();
        if (name == "host" || name == "content-length" || name == "date") {
            continue;
        }
        fields[name].append(colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed());
    }
    return fields;
}

std::string_view Trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && blank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// Whether a head line (trimmed) is one Fields leaves out, or empty.
bool LeftOut(std::string_view line) {
    if (line.empty()) {
        return true;
    }
    const std::string_view name = Trimmed(line.substr(0, line.find(':')));
    const auto is = [&](std::string_view field) {
        return name.size() == field.size() &&
               std::equal(name.begin(), name.end(), field.begin(), [](char x, char y) {
                   return (x >= 'A' && x <= 'Z' ? static_cast<char>(x + 32) : x) == y;
               });
    };
    return is("host") || is("content-length") || is("date");
}

// The next line Fields keeps, from `at` on (trimmed); false at the end.
bool NextKeptLine(std::string_view head, std::size_t& at, std::string_view& line) {
    while (at <= head.size()) {
        const std::size_t lf = std::min(head.find('\n', at), head.size());
        line = Trimmed(head.substr(at, lf - at));
        at = lf + 1;
        if (!LeftOut(line)) {
            return true;
        }
    }
    return false;
}

// The usual case without building the fields: the lines Fields keeps are
// equal in bytes, so their fields are too.
bool SameKeptLines(const QByteArray& a, const QByteArray& b) {
    const std::string_view x(a.constData(), static_cast<std::size_t>(a.size()));
    const std::string_view y(b.constData(), static_cast<std::size_t>(b.size()));
    std::size_t i = std::min(x.find('\n'), x.size()) + 1;  // after the first line
    std::size_t j = std::min(y.find('\n'), y.size()) + 1;
    std::string_view lineA;
    std::string_view lineB;
    for (;;) {
        const bool moreA = NextKeptLine(x, i, lineA);
        const bool moreB = NextKeptLine(y, j, lineB);
        if (moreA != moreB || (moreA && lineA != lineB)) {
            return false;
        }
        if (!moreA) {
            return true;
        }
    }
}

void CompareFields(const QByteArray& a, const QByteArray& b, std::vector<Difference>& out) {
    if (SameKeptLines(a, b)) {
        return;
    }
    const auto x = Fields(a);
    const auto y = Fields(b);
    QList<QByteArray> names = x.keys() + y.keys();
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    const auto joined = [](const QList<QByteArray>& values) { return values.join(", "); };
    for (const QByteArray& name : names) {
        const QString where = QStringLiteral("header ") + Shown(QByteArrayView(name));
        if (!y.contains(name)) {
            out.push_back(
                {where,
                 QStringLiteral("only in A (") + Quoted(QByteArrayView(joined(x[name]))) + u')',
                 {},
                 {},
                 {}});
        } else if (!x.contains(name)) {
            out.push_back(
                {where,
                 QStringLiteral("only in B (") + Quoted(QByteArrayView(joined(y[name]))) + u')',
                 {},
                 {},
                 {}});
        } else if (x[name] != y[name]) {
            out.push_back({where,
                           Quoted(QByteArrayView(joined(x[name]))) + QStringLiteral(" -> ") +
                               Quoted(QByteArrayView(joined(y[name]))),
                           {},
                           {},
                           {}});
        }
    }
}

QString Excerpt(const QByteArray& bytes, qsizetype at) {
    const qsizetype from = std::max<qsizetype>(0, at - 10);
    return Quoted(
        QByteArrayView(bytes).sliced(from).first(std::min<qsizetype>(30, bytes.size() - from)));
}

// The first `what` in `text` from `from` on, as std::string::find finds it;
// memmem is much quicker where the pattern starts with a common byte.
std::size_t Find(const std::string& text, const std::string& what, std::size_t from) {
    if (from > text.size()) {
        return std::string::npos;
    }
    const void* at = ::memmem(text.data() + from, text.size() - from, what.data(), what.size());
    return at == nullptr ? std::string::npos
                         : static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
}

// `="VALUE"`, `='VALUE'` and `>VALUE<` (a whole attribute value or text)
// become a mark of their kind, one pattern after the other.
void MarkWholeValuesInTurn(std::string& body, const std::string& value, const std::string& mark) {
    for (const auto& [open, close] :
         {std::pair{"=\"", "\""}, std::pair{"='", "'"}, std::pair{">", "<"}}) {
        const std::string from = open + value + close;
        const std::string to = open + mark + close;
        for (std::size_t at = Find(body, from, 0); at != std::string::npos;
             at = Find(body, from, at + to.size())) {
            body.replace(at, from.size(), to);
        }
    }
}

// The same in one pass over the value's places. When the value holds none of
// the bytes around it in the patterns (nor does the mark), a place matches
// one pattern or none, and marking one changes no other.
void MarkWholeValues(std::string& body, const std::string& value, const std::string& mark) {
    if (value.empty()) {
        return;
    }
    if (value.find_first_of("=\"'<>") != std::string::npos) {
        MarkWholeValuesInTurn(body, value, mark);
        return;
    }
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = Find(body, value, 0); at != std::string::npos;
         at = Find(body, value, at + 1)) {
        const std::size_t end = at + value.size();
        const char before = at >= 1 ? body[at - 1] : '\0';
        const char after = end < body.size() ? body[end] : '\0';
        const bool quoted =
            at >= 2 && body[at - 2] == '=' && (before == '"' || before == '\'') && after == before;
        if (!quoted && !(before == '>' && after == '<')) {
            continue;
        }
        out.append(body, copied, at - copied).append(mark);
        copied = end;
        at = end - 1;  // the next place starts after this one
    }
    if (copied > 0) {
        out.append(body, copied, std::string::npos);
        body = std::move(out);
    }
}

// The request's time stamp blanked: the value of ` time=` in its start tag.
void BlankRequestTime(std::string& body) {
    const std::size_t tag = body.find("<request");
    const std::size_t end = body.find('>', tag);
    if (tag == std::string::npos || end == std::string::npos) {
        return;
    }
    for (const char* quote : {"\"", "'"}) {
        const std::size_t at = body.find(std::string(" time=") + quote, tag);
        if (at != std::string::npos && at < end) {
            const std::size_t from = at + 7;
            const std::size_t to = body.find(*quote, from);
            if (to != std::string::npos && to < end) {
                body.erase(from, to - from);
            }
            return;
        }
    }
}

std::string WithoutRunValues(const QByteArray& body, const SessionValues& session) {
    std::string out = body.toStdString();
    BlankRequestTime(out);
    MarkWholeValues(out, session.sessionId, "\x01s");
    MarkWholeValues(out, session.managerId, "\x01m");
    MarkWholeValues(out, session.farmerId, "\x01m");
    return out;
}

// A quick "the same" without the XML reader, for the common case: the bodies
// are equal in bytes once each side's own session values and the request's
// time stamp are marked alike. Whole values only, so nothing the comparison
// of the trees would call different passes; anything else goes to the trees.
bool SameBeforeParsing(const QByteArray& a, const QByteArray& b, const CompareRules& rules) {
    return a == b || (a.size() < b.size() + 256 && b.size() < a.size() + 256 &&
                      WithoutRunValues(a, rules.sessionA) == WithoutRunValues(b, rules.sessionB));
}

std::optional<std::string> BeyondLimits(const QByteArray& body) {
    return XmlBeyondLimits(
        std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
}

}  // namespace

QString Difference::Text() const {
    return where.isEmpty() ? detail : where + QStringLiteral(": ") + detail;
}

QStringList Comparison::Lines() const {
    QStringList lines;
    for (const Difference& d : differences) {
        lines << d.Text();
    }
    return lines;
}

QString FirstByteDifference(const QByteArray& a, const QByteArray& b) {
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) {
        ++at;
    }
    return QStringLiteral("at byte %1: %2 -> %3").arg(at).arg(Excerpt(a, at), Excerpt(b, at));
}

Comparison CompareBodies(const QByteArray& a, const QByteArray& b, const CompareRules& rules) {
    Comparison out;
    if (SameBeforeParsing(a, b, rules)) {
        return out;
    }
    // Checked before the XML reader sees them: it would take minutes.
    const auto beyondA = BeyondLimits(a);
    const auto beyond = beyondA ? beyondA : BeyondLimits(b);
    if (beyond) {
        out.notes << QStringLiteral("body not read as XML (%1 in %2); compared as bytes")
                         .arg(QString::fromStdString(*beyond),
                              beyondA ? QStringLiteral("A") : QStringLiteral("B"));
        if (a != b) {
            out.differences.push_back({QStringLiteral("body"),
                                       QStringLiteral("differs ") + FirstByteDifference(a, b),
                                       {},
                                       {},
                                       {}});
        }
        return out;
    }
    const std::optional<XmlNode> x = ParseXml(a);
    const std::optional<XmlNode> y = ParseXml(b);
    if (x && y) {
        QStringList names{x->name};
        bool ignoredRoot = false;
        for (const IgnorePath& p : rules.ignored) {
            ignoredRoot = ignoredRoot || p.MatchesElement(names);
        }
        if (!ignoredRoot) {
            NodeComparer(rules, out.differences).Nodes(*x, *y, u'/' + x->name, names);
        }
    } else if (a != b) {
        out.differences.push_back({QStringLiteral("body (not XML)"),
                                   QStringLiteral("differs ") + FirstByteDifference(a, b),
                                   {},
                                   {},
                                   {}});
    }
    return out;
}

Comparison CompareMessages(const QByteArray& a, const QByteArray& b, const CompareRules& rules,
                           const QString& part) {
    Comparison out;
    if (rules.strict) {
        if (a != b) {
            out.differences.push_back({QString(),
                                       QStringLiteral("bytes differ ") + FirstByteDifference(a, b),
                                       {},
                                       {},
                                       {}});
        }
    } else {
        const QList<Message> x = SplitMessages(a);
        const QList<Message> y = SplitMessages(b);
        if (x.size() != y.size()) {
            out.differences.push_back(
                {QString(),
                 QStringLiteral("%1 message(s) -> %2").arg(x.size()).arg(y.size()),
                 {},
                 {},
                 {}});
        }
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
            if (x[i].firstLine != y[i].firstLine) {
                out.differences.push_back({QStringLiteral("first line"),
                                           Quoted(QByteArrayView(x[i].firstLine)) +
                                               QStringLiteral(" -> ") +
                                               Quoted(QByteArrayView(y[i].firstLine)),
                                           {},
                                           {},
                                           {}});
            }
            CompareFields(x[i].head, y[i].head, out.differences);
            Comparison body = CompareBodies(x[i].body, y[i].body, rules);
            out.differences.insert(out.differences.end(), body.differences.begin(),
                                   body.differences.end());
            out.notes << body.notes;
        }
    }
    if (!part.isEmpty()) {
        for (Difference& d : out.differences) {
            d.where = d.where.isEmpty() ? part : part + u' ' + d.where;
        }
        for (QString& note : out.notes) {
            note = part + u' ' + note;
        }
    }
    return out;
}

}  // namespace kyr::cli
