#include "kyr/ignore_path.h"

#include <QRegularExpression>

namespace kyr::cli {
namespace {

bool IsName(const QString& s) {
    static const QRegularExpression name(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_.:-]*$)"));
    return name.match(s).hasMatch();
}

bool EndsWithElements(const QStringList& path, const QStringList& elements, bool anyDepth) {
    if (anyDepth ? path.size() < elements.size() : path.size() != elements.size()) {
        return false;
    }
    const qsizetype from = path.size() - elements.size();
    for (qsizetype i = 0; i < elements.size(); ++i) {
        if (elements[i] != QStringLiteral("*") && elements[i] != path[from + i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<IgnorePath> IgnorePath::Parse(const QString& text, QString& error) {
    IgnorePath p;
    QString rest = text;
    if (!rest.startsWith(u'/')) {
        // A bare name: that attribute everywhere.
        p.anyDepth = true;
        rest = rest.startsWith(u'@') ? rest.mid(1) : rest;
        if (!IsName(rest)) {
            error = QStringLiteral(
                        "--ignore %1: not an attribute name or a path such as "
                        "/response/@status")
                        .arg(text);
            return std::nullopt;
        }
        p.attribute = rest;
        return p;
    }
    p.anyDepth = rest.startsWith(QStringLiteral("//"));
    QStringList steps = rest.mid(p.anyDepth ? 2 : 1).split(u'/');
    const bool ofAttribute = !steps.isEmpty() && steps.last().startsWith(u'@');
    if (ofAttribute) {
        p.attribute = steps.takeLast().mid(1);
    }
    bool ok = !steps.isEmpty() && (!ofAttribute || IsName(p.attribute));
    for (const QString& s : steps) {
        ok = ok && (s == QStringLiteral("*") || IsName(s));
    }
    if (!ok) {
        error = QStringLiteral(
                    "--ignore %1: not a path such as /response/@status, "
                    "/response/session or //manager/@id")
                    .arg(text);
        return std::nullopt;
    }
    p.elements = steps;
    return p;
}

bool IgnorePath::MatchesElement(const QStringList& path) const {
    return attribute.isEmpty() && EndsWithElements(path, elements, anyDepth);
}

bool IgnorePath::MatchesAttribute(const QStringList& path, const QString& name) const {
    return name == attribute && EndsWithElements(path, elements, anyDepth);
}

}  // namespace kyr::cli
