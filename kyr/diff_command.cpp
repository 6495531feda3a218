#include <QCommandLineParser>
#include <QSaveFile>
#include <memory>

#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/exchange_comparison.h"
#include "kyr/html_report.h"
#include "kyr/segment_choice.h"
#include "kyr/transcript_input.h"
#include "text/visible_bytes.h"

namespace kyr::cli {
namespace {

QString Shown(const QString& s) {
    return QString::fromStdString(VisibleBytes(s.toStdString()));
}

// "exchange 3 G1002 add/groom: same", with a side's own place where the
// alignment moved it off the step's: "exchange 9 G1002 add/groom (B 8): same".
QString ExchangeLine(const ExchangePair& p) {
    QStringList moved;
    if (p.numberA != 0 && p.numberA != p.number) {
        moved << QStringLiteral("A %1").arg(p.numberA);
    }
    if (p.numberB != 0 && p.numberB != p.number) {
        moved << QStringLiteral("B %1").arg(p.numberB);
    }
    QString line = QStringLiteral("exchange %1 %2").arg(p.number).arg(p.label);
    if (!moved.isEmpty()) {
        line += QStringLiteral(" (") + moved.join(QStringLiteral(", ")) + u')';
    }
    return line + QStringLiteral(": ") + VerdictText(p.Result());
}

void PrintPairs(const std::vector<ExchangePair>& pairs) {
    for (const ExchangePair& p : pairs) {
        PrintLine(ExchangeLine(p));
        for (const Difference& d : p.differences) {
            PrintLine(QStringLiteral("  ") + d.Text());
        }
        for (const Difference& d : p.noise) {
            PrintLine(QStringLiteral("  noise: ") + d.Text());
        }
        for (const QString& n : p.notes) {
            PrintLine(QStringLiteral("  note: ") + n);
        }
    }
}

}  // namespace

int RunDiff(const QStringList& arguments) {
    const QString command = arguments.value(0);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Compares two transcripts exchange by exchange. The exchanges are lined up by\n"
        "their requests' id, command and category (a minimal alignment), so one that is\n"
        "missing or extra is reported once as 'only in A' or 'only in B' and the rest\n"
        "pair up. Bodies are compared as XML (attribute order and whitespace between\n"
        "elements do not count; a body that is not XML, or goes beyond 64 attributes an\n"
        "element, 4096 elements or 64 levels, is compared as bytes), header fields but\n"
        "Host, Content-Length and Date too. The request's time stamp is not compared, and\n"
        "each side's session id and manager id, learned from its own login answer, count\n"
        "as the same value on both sides. Every segment of a file is read unless\n"
        "--segment picks one.\n"
        "Exit code 0: the same (noise apart), 1: any exchange different or only on one\n"
        "side, 2: error."));
    p.addPositionalArgument(QStringLiteral("a"), QStringLiteral("The first transcript."));
    p.addPositionalArgument(QStringLiteral("b"), QStringLiteral("The second transcript."));
    p.addOptions({
        {QStringLiteral("ignore"),
         QStringLiteral("Do not compare XPATH (repeatable): an attribute NAME or @NAME on every "
                        "element, an attribute /response/@status, an element /response/session "
                        "with all it holds, //manager/@id at any depth, * for any element."),
         QStringLiteral("xpath")},
        {QStringLiteral("noise"),
         QStringLiteral("C is a second recording of A's side (the same plan and firmware): what "
                        "differs between A and C too is noise, reported apart, not counted."),
         QStringLiteral("c")},
        SegmentOption(),
        {QStringLiteral("strict"), QStringLiteral("Compare the bytes; nothing is left out.")},
        {QStringLiteral("html"),
         QStringLiteral("Also write a side-by-side report to OUT (checked before the diff)."),
         QStringLiteral("out")},
    });
    p.addOption(MaxLineOption());
    if (const auto exit = ParseOrExplain(p, arguments)) {
        return *exit;
    }
    const QStringList files = p.positionalArguments();
    if (files.size() != 2) {
        return Fail(command, QStringLiteral("two transcripts A and B are needed"));
    }
    CompareRules rules;
    rules.strict = p.isSet(QStringLiteral("strict"));
    QString error;
    for (const QString& text : p.values(QStringLiteral("ignore"))) {
        const auto path = IgnorePath::Parse(text, error);
        if (!path) {
            return Fail(command, Shown(error));
        }
        rules.ignored.push_back(*path);
    }
    const auto segment = SegmentValue(p, error);
    if (!segment) {
        return Fail(command, error);
    }
    // The report's file is opened first: a path it cannot be written to is
    // refused before any work. It is written under a temporary name and
    // renamed over OUT only when whole.
    const QString htmlPath = p.value(QStringLiteral("html"));
    std::unique_ptr<QSaveFile> html;
    if (!htmlPath.isEmpty()) {
        html = std::make_unique<QSaveFile>(htmlPath);
        if (!html->open(QIODevice::WriteOnly)) {
            return Fail(command, Shown(htmlPath) + QStringLiteral(": ") + html->errorString());
        }
    }
    const QString noisePath = p.value(QStringLiteral("noise"));
    const auto limits = TranscriptLimitsOf(command, p);
    if (!limits) {
        return 2;
    }
    const auto a = ReadExchanges(command, files[0], *segment, *limits);
    const auto b = a ? ReadExchanges(command, files[1], *segment, *limits) : std::nullopt;
    const auto c = b && !noisePath.isEmpty() ? ReadExchanges(command, noisePath, *segment, *limits)
                                             : std::nullopt;
    if (!a || !b || (!noisePath.isEmpty() && !c)) {
        return 2;
    }
    PrintLine(QStringLiteral("A: %1 (%2)").arg(Shown(files[0]), a->which));
    PrintLine(QStringLiteral("B: %1 (%2)").arg(Shown(files[1]), b->which));
    std::vector<ExchangePair> pairs = CompareExchanges(a->exchanges, b->exchanges, rules);
    if (c) {
        PrintLine(QStringLiteral("noise: %1 (%2)").arg(Shown(noisePath), c->which));
        SetNoiseApart(pairs, CompareExchanges(a->exchanges, c->exchanges, rules));
    }
    PrintPairs(pairs);
    const VerdictCounts n = CountVerdicts(pairs);
    QString summary =
        QStringLiteral("%1 exchanges: %2 same, %3 different, %4 only in A, %5 only in B")
            .arg(pairs.size())
            .arg(n.same)
            .arg(n.different)
            .arg(n.onlyInA)
            .arg(n.onlyInB);
    if (c) {
        summary += QStringLiteral(", %1 noise").arg(n.noise);
    }
    PrintLine(summary);
    if (html) {
        const ReportSides sides{files[0], a->which,  files[1],
                                b->which, noisePath, c ? c->which : QString()};
        if (html->write(HtmlReport(sides, pairs).toUtf8()) < 0 || !html->commit()) {
            return Fail(command, Shown(htmlPath) + QStringLiteral(": ") + html->errorString());
        }
    }
    return n.AnyDifference() ? 1 : 0;
}

}  // namespace kyr::cli
