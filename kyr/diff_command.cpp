#include <QCommandLineParser>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>
#include <array>
#include <cstdio>
#include <deque>
#include <memory>

#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/exchange_comparison.h"
#include "kyr/html_report.h"
#include "kyr/segment_choice.h"
#include "kyr/transcript_input.h"
#include "text/visible_bytes.h"
#include "transcript/exchange_stream.h"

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

// The lines of a pair: its verdict, then what differs and why.
QString PairLines(const ExchangePair& p) {
    QString text = ExchangeLine(p) + u'\n';
    for (const Difference& d : p.differences) {
        text += QStringLiteral("  ") + d.Text() + u'\n';
    }
    for (const Difference& d : p.noise) {
        text += QStringLiteral("  noise: ") + d.Text() + u'\n';
    }
    for (const QString& n : p.notes) {
        text += QStringLiteral("  note: ") + n + u'\n';
    }
    return text;
}

// One transcript read as a stream of exchanges.
struct Input {
    QString path;
    std::unique_ptr<ExchangeStream> stream;

    std::shared_ptr<const Exchange> Next() const {
        Exchange e;
        if (!stream->Next(e)) {
            return nullptr;
        }
        return std::make_shared<const Exchange>(std::move(e));
    }
};

// A's exchanges for two comparisons at once (against B and against the
// noise recording): each is read once and held until both have taken it.
class SharedFeed {
  public:
    explicit SharedFeed(const Input& input) : input_(input) {}
    ExchangeFeed For(std::size_t reader) {
        return [this, reader] {
            if (queued_[reader].empty()) {
                const auto e = input_.Next();
                if (!e) {
                    return e;
                }
                for (auto& q : queued_) {
                    q.push_back(e);
                }
            }
            auto e = std::move(queued_[reader].front());
            queued_[reader].pop_front();
            return e;
        };
    }

  private:
    const Input& input_;
    std::array<std::deque<std::shared_ptr<const Exchange>>, 2> queued_;
};

// What the reading of each file found, in the order the files are named:
// an error, a last line cut short, a segment the file lacks. A file the
// comparison stopped short of (another one failed) is read to its end first,
// so the first of them to be wrong is the one reported. The segment choice
// said for a person ("segment 2 of 3", "its one segment") goes to `which`.
bool CheckInputs(const QString& command, std::vector<Input>& inputs, int segment,
                 std::vector<QString>& which) {
    for (Input& in : inputs) {
        if (!in.stream->Ended() && !in.stream->Failed()) {
            in.stream->SkipRest();
        }
        if (in.stream->Failed()) {
            Fail(command, QString::fromStdString(in.stream->Error().Text()));
            return false;
        }
        if (in.stream->CutShort()) {
            WarnCutShort(command, in.path);
        }
        const auto count = static_cast<int>(in.stream->Segments());
        if (segment > count) {
            Fail(command, Shown(in.path) + QStringLiteral(": there is no segment %1: the file "
                                                          "holds %2")
                                               .arg(segment)
                                               .arg(count));
            return false;
        }
        which.push_back(segment != 0 ? QStringLiteral("segment %1 of %2").arg(segment).arg(count)
                        : count == 1 ? QStringLiteral("its one segment")
                                     : QStringLiteral("all %1 segments").arg(count));
    }
    return true;
}

bool AnyFailed(const std::vector<Input>& inputs) {
    for (const Input& in : inputs) {
        if (in.stream->Failed()) {
            return true;
        }
    }
    return false;
}

// Compares A with B (and with the noise recording, when there is one) as the
// streams give their exchanges: each pair's lines to `lines`, its row to the
// report, its verdict counted. Stops early when a file turns out bad. False
// when `lines` cannot be written.
bool ComparePairs(const std::vector<Input>& inputs, const CompareRules& rules, QFile& lines,
                  HtmlReportWriter* report, VerdictCounts& n) {
    SharedFeed a(inputs[0]);
    const bool withNoise = inputs.size() == 3;
    PairStream ab(
        withNoise ? a.For(0) : ExchangeFeed([&] { return inputs[0].Next(); }),
        [&] { return inputs[1].Next(); }, rules);
    std::unique_ptr<PairStream> ac;
    std::unique_ptr<NoiseApart> noise;
    if (withNoise) {
        ac = std::make_unique<PairStream>(
            a.For(1), [&] { return inputs[2].Next(); }, rules);
        noise = std::make_unique<NoiseApart>(*ac);
    }
    ExchangePair pair;
    while (!AnyFailed(inputs) && ab.Next(pair)) {
        if (noise) {
            noise->Apply(pair);
        }
        const QByteArray text = PairLines(pair).toUtf8();
        if (lines.write(text) != text.size()) {
            return false;
        }
        n.Add(pair.Result());
        if (report != nullptr) {
            report->Add(pair);
        }
    }
    return true;
}

// Copies a spooled file to standard output.
bool CopyToStdout(QFile& from) {
    std::fflush(stdout);
    QFile out;
    if (!from.seek(0) || !out.open(stdout, QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray chunk;
    while (!(chunk = from.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            return false;
        }
    }
    return out.flush();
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
    std::vector<Input> inputs;
    for (const QString& path : {files[0], files[1], noisePath}) {
        if (path.isEmpty()) {
            continue;
        }
        inputs.push_back(
            {path, std::make_unique<ExchangeStream>(*limits, static_cast<std::size_t>(*segment))});
        inputs.back().stream->Open(path.toStdString());
    }
    // The pairs' lines wait in a temporary file until the files are known
    // to be whole, so a bad file gives its error alone, as a file read first
    // would, and the lines before them can name the segments read.
    QTemporaryFile lines;
    HtmlReportWriter report;
    QString reportError;
    if (!lines.open() || (html && !report.Open(reportError))) {
        return Fail(command, reportError.isEmpty() ? lines.errorString() : reportError);
    }
    VerdictCounts n;
    if (!AnyFailed(inputs) && !ComparePairs(inputs, rules, lines, html ? &report : nullptr, n)) {
        return Fail(command, lines.errorString());
    }
    std::vector<QString> which;
    if (!CheckInputs(command, inputs, *segment, which)) {
        return 2;
    }
    PrintLine(QStringLiteral("A: %1 (%2)").arg(Shown(files[0]), which[0]));
    PrintLine(QStringLiteral("B: %1 (%2)").arg(Shown(files[1]), which[1]));
    if (inputs.size() == 3) {
        PrintLine(QStringLiteral("noise: %1 (%2)").arg(Shown(noisePath), which[2]));
    }
    if (!CopyToStdout(lines)) {
        return Fail(command, QStringLiteral("standard output: cannot be written"));
    }
    QString summary =
        QStringLiteral("%1 exchanges: %2 same, %3 different, %4 only in A, %5 only in B")
            .arg(n.Total())
            .arg(n.same)
            .arg(n.different)
            .arg(n.onlyInA)
            .arg(n.onlyInB);
    if (inputs.size() == 3) {
        summary += QStringLiteral(", %1 noise").arg(n.noise);
    }
    PrintLine(summary);
    if (html) {
        const ReportSides sides{files[0], which[0],  files[1],
                                which[1], noisePath, inputs.size() == 3 ? which[2] : QString()};
        if (!report.Finish(sides, n, *html) || !html->commit()) {
            return Fail(command, Shown(htmlPath) + QStringLiteral(": ") + html->errorString());
        }
    }
    return n.AnyDifference() ? 1 : 0;
}

}  // namespace kyr::cli
