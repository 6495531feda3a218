#include "kyr/html_report.h"

#include <QByteArray>
#include <QStringList>

#include "kyr/visible_text.h"

namespace kyr::cli {
namespace {

QString Escaped(const QString& s) {
    return s.toHtmlEscaped();
}

QString Side(const Exchange* e) {
    if (e == nullptr) {
        return QStringLiteral("<td class=\"none\">(none)</td>");
    }
    const QString text = VisibleLines(QByteArray::fromStdString(e->request)).join(u'\n') +
                         QStringLiteral("\n\n") +
                         VisibleLines(QByteArray::fromStdString(e->AnswerBytes())).join(u'\n');
    return QStringLiteral("<td><pre>") + Escaped(text) + QStringLiteral("</pre></td>");
}

QString Verdict(const ExchangePair& p) {
    if (p.a == nullptr) {
        return QStringLiteral("only in B");
    }
    if (p.b == nullptr) {
        return QStringLiteral("only in A");
    }
    return p.differences.isEmpty() ? QStringLiteral("same") : QStringLiteral("different");
}

}  // namespace

QString HtmlReport(const QString& nameA, const QString& nameB,
                   const std::vector<ExchangePair>& pairs) {
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kyr diff</title>\n"
        "<style>body{font-family:sans-serif}table{border-collapse:collapse;width:100%}"
        "td,th{border:1px solid #999;vertical-align:top;padding:4px}pre{margin:0;"
        "white-space:pre-wrap;font-size:12px}.different{background:#fdd}.same{background:#dfd}"
        ".none{color:#999}</style></head><body>\n");
    html += QStringLiteral(
                "<h1>kyr diff</h1>\n<table>\n<tr><th>exchange</th><th>A: %1</th>"
                "<th>B: %2</th></tr>\n")
                .arg(Escaped(nameA), Escaped(nameB));
    for (const ExchangePair& p : pairs) {
        const QString verdict = Verdict(p);
        html +=
            QStringLiteral("<tr class=\"%1\"><td>%2 %3<br><b>%4</b><pre>%5</pre></td>%6%7</tr>\n")
                .arg(verdict == QStringLiteral("same") ? QStringLiteral("same")
                                                       : QStringLiteral("different"))
                .arg(p.number)
                .arg(Escaped(p.label), verdict, Escaped(p.differences.join(u'\n')), Side(p.a),
                     Side(p.b));
    }
    html += QStringLiteral("</table>\n</body></html>\n");
    return html;
}

}  // namespace kyr::cli
