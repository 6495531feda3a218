#include "kyr/html_report.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>

#include "text/visible_bytes.h"
#include "text/xml_escape.h"

namespace kyr::cli {
namespace {

QString Escaped(const QString& s) {
    return s.toHtmlEscaped();
}

// A file name or other outside text, shown by the project's rule.
QString Shown(const QString& s) {
    return QString::fromStdString(VisibleBytes(s.toStdString()));
}

// Bytes as visible text that keeps its lines: each LF shows as "\n" and
// ends the line on the page.
QString VisibleHtml(std::string_view bytes) {
    QString html;
    std::size_t from = 0;
    while (from < bytes.size()) {
        const std::size_t lf = bytes.find('\n', from);
        const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
        html += Escaped(QString::fromStdString(VisibleBytes(bytes.substr(from, end - from))));
        if (lf != std::string_view::npos) {
            html += u'\n';
        }
        from = end;
    }
    return html;
}

struct Range {
    std::size_t from;
    std::size_t to;
};

// Where a differing attribute or text of one side sits in its bytes: the
// attribute with that value (as written, or escaped), else the attribute's
// first place; text where it is written.
std::optional<Range> Place(const std::string& bytes, const Difference& d, const QString& value) {
    const std::size_t body = std::min(bytes.size(), bytes.find("\r\n\r\n"));
    const std::string v = value.toStdString();
    std::vector<std::string> tries;
    if (!d.attribute.isEmpty()) {
        // Built by appending, which GCC 12's -Wrestrict does not misread.
        std::string name = " ";
        name.append(d.attribute.toStdString()).append("=");
        for (const std::string& written : {v, EscapeXmlAttribute(v)}) {
            for (const char* quote : {"\"", "'"}) {
                std::string t = name;
                tries.push_back(t.append(quote).append(written).append(quote));
            }
        }
        tries.push_back(name);
    } else if (!v.empty()) {
        tries = {v, EscapeXmlAttribute(v)};
    }
    for (const std::string& t : tries) {
        const std::size_t at = bytes.find(t, body == bytes.size() ? 0 : body);
        if (at != std::string::npos) {
            const std::size_t skip = d.attribute.isEmpty() ? 0 : 1;  // the blank before
            return Range{at + skip, at + t.size()};
        }
    }
    return std::nullopt;
}

// One side's bytes (a request or an answer) with the differences of that part marked.
QString MarkedText(const std::string& bytes, const std::vector<Difference>& differences,
                   const QString& part, bool sideA) {
    std::vector<Range> ranges;
    for (const Difference& d : differences) {
        if (!d.where.startsWith(part + u' ')) {
            continue;
        }
        if (const auto r = Place(bytes, d, sideA ? d.valueA : d.valueB)) {
            ranges.push_back(*r);
        }
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& x, const Range& y) { return x.from < y.from; });
    QString html;
    std::size_t at = 0;
    const std::string_view all(bytes);
    for (const Range& r : ranges) {
        if (r.from < at) {
            continue;  // overlaps one already marked
        }
        html += VisibleHtml(all.substr(at, r.from - at)) + QStringLiteral("<mark>") +
                VisibleHtml(all.substr(r.from, r.to - r.from)) + QStringLiteral("</mark>");
        at = r.to;
    }
    return html + VisibleHtml(all.substr(at));
}

QString Side(const Exchange* e, const ExchangePair& p, bool sideA) {
    if (e == nullptr) {
        return QStringLiteral("<td class=\"none\">(none)</td>");
    }
    return QStringLiteral("<td><pre>") +
           MarkedText(e->request, p.differences, QStringLiteral("request"), sideA) +
           QStringLiteral("\n\n") +
           MarkedText(e->AnswerBytes(), p.differences, QStringLiteral("answer"), sideA) +
           QStringLiteral("</pre></td>");
}

QString RowClass(Verdict v) {
    switch (v) {
        case Verdict::Same:
            return QStringLiteral("same");
        case Verdict::Noise:
            return QStringLiteral("noise");
        default:
            return QStringLiteral("different");
    }
}

QString Row(const ExchangePair& p) {
    QStringList lines;
    for (const Difference& d : p.differences) {
        lines << d.Text();
    }
    for (const Difference& d : p.noise) {
        lines << QStringLiteral("noise: ") + d.Text();
    }
    for (const QString& n : p.notes) {
        lines << QStringLiteral("note: ") + n;
    }
    const QString places =
        QStringLiteral("A %1, B %2")
            .arg(p.numberA > 0 ? QString::number(p.numberA) : QStringLiteral("-"),
                 p.numberB > 0 ? QString::number(p.numberB) : QStringLiteral("-"));
    return QStringLiteral(
               "<tr class=\"%1\"><td>%2 %3<br>%4<br><b>%5</b><pre>%6</pre></td>%7%8</tr>\n")
        .arg(RowClass(p.Result()))
        .arg(p.number)
        .arg(Escaped(p.label), places, VerdictText(p.Result()), Escaped(lines.join(u'\n')),
             Side(p.a.get(), p, true), Side(p.b.get(), p, false));
}

QString Summary(const ReportSides& s, const VerdictCounts& n) {
    QString html = QStringLiteral("<table class=\"summary\">\n");
    const auto line = [&](const QString& name, const QString& value) {
        html += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(name, value);
    };
    line(QStringLiteral("A"), Escaped(Shown(s.nameA)) + QStringLiteral(" (") + s.whichA + u')');
    line(QStringLiteral("B"), Escaped(Shown(s.nameB)) + QStringLiteral(" (") + s.whichB + u')');
    if (!s.nameNoise.isEmpty()) {
        line(QStringLiteral("noise"),
             Escaped(Shown(s.nameNoise)) + QStringLiteral(" (") + s.whichNoise + u')');
    }
    line(QStringLiteral("exchanges"), QString::number(n.Total()));
    line(QStringLiteral("same"), QString::number(n.same));
    line(QStringLiteral("different"), QString::number(n.different));
    line(QStringLiteral("only in A"), QString::number(n.onlyInA));
    line(QStringLiteral("only in B"), QString::number(n.onlyInB));
    line(QStringLiteral("noise"), QString::number(n.noise));
    return html + QStringLiteral("</table>\n");
}

}  // namespace

bool HtmlReportWriter::Open(QString& error) {
    for (QTemporaryFile* f : {&rows_, &run_}) {
        if (!f->open()) {
            error = f->fileName() + QStringLiteral(": ") + f->errorString();
            return false;
        }
    }
    return true;
}

void HtmlReportWriter::Write(QIODevice& to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    failed_ = failed_ || to.write(bytes) != bytes.size();
}

void HtmlReportWriter::Copy(QIODevice& from, QIODevice& to) {
    failed_ = failed_ || !from.seek(0);
    QByteArray chunk;
    while (!failed_ && !(chunk = from.read(1 << 20)).isEmpty()) {
        failed_ = to.write(chunk) != chunk.size();
    }
}

void HtmlReportWriter::Add(const ExchangePair& p) {
    if (p.Result() == Verdict::Same) {
        runFirst_ = runLength_ == 0 ? p.number : runFirst_;
        runLast_ = p.number;
        ++runLength_;
        Write(run_, Row(p));
        return;
    }
    EndRun();
    Write(rows_, Row(p));
}

// A run of the same: one folded row.
void HtmlReportWriter::EndRun() {
    if (runLength_ == 0) {
        return;
    }
    const QString span = runLength_ == 1
                             ? QStringLiteral("exchange %1").arg(runFirst_)
                             : QStringLiteral("exchanges %1 to %2").arg(runFirst_).arg(runLast_);
    Write(rows_, QStringLiteral("<tr class=\"same-run\"><td colspan=\"3\"><details><summary>%1: "
                                "same (%2)</summary>\n<table>\n")
                     .arg(span)
                     .arg(runLength_));
    Copy(run_, rows_);
    failed_ = failed_ || !run_.seek(0) || !run_.resize(0);
    Write(rows_, QStringLiteral("</table></details></td></tr>\n"));
    runLength_ = 0;
}

bool HtmlReportWriter::Finish(const ReportSides& sides, const VerdictCounts& counts,
                              QIODevice& out) {
    EndRun();
    Write(out, QStringLiteral(
                   "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>kyr diff</title>\n"
                   "<style>body{font-family:sans-serif}table{border-collapse:collapse;width:100%}"
                   "td,th{border:1px solid #999;vertical-align:top;padding:4px;text-align:left}"
                   "pre{margin:0;white-space:pre-wrap;font-size:12px}.different{background:#fdd}"
                   ".same{background:#dfd}.noise{background:#eee}.none{color:#999}mark{background:"
                   "#fc6}table.summary{width:auto;margin-bottom:1em}</style></head><body>\n"
                   "<h1>kyr diff</h1>\n") +
                   Summary(sides, counts) + QStringLiteral("<table class=\"exchanges\">\n") +
                   QStringLiteral("<tr><th>exchange</th><th>A</th><th>B</th></tr>\n"));
    failed_ = failed_ || !rows_.flush();
    Copy(rows_, out);
    Write(out, QStringLiteral("</table>\n</body></html>\n"));
    return !failed_;
}

}  // namespace kyr::cli
