#include <QCommandLineParser>
#include <QSaveFile>

#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/exchange_comparison.h"
#include "kyr/html_report.h"
#include "kyr/transcript_input.h"

namespace kyr::cli {
namespace {

// Written whole to a temporary name and renamed, so a half report never exists.
bool WriteReport(const QString& path, const QString& html, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0 || !file.commit()) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

}  // namespace

int RunDiff(const QStringList& arguments) {
    const QString command = arguments.value(0);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Compares two transcripts exchange by exchange, paired in order of requests.\n"
        "Bodies are compared as XML (attribute order and whitespace between elements\n"
        "do not count; a body that is not XML is compared as text). The request time\n"
        "stamp and the session values (sid, manager-id, the manager and farmer ids)\n"
        "are not compared. Exit code 0: the same, 1: different, 2: error."));
    p.addPositionalArgument(QStringLiteral("a"), QStringLiteral("The first transcript."));
    p.addPositionalArgument(QStringLiteral("b"), QStringLiteral("The second transcript."));
    p.addOptions({
        {QStringLiteral("ignore"), QStringLiteral("Do not compare attribute NAME (repeatable)."),
         QStringLiteral("name")},
        {QStringLiteral("strict"), QStringLiteral("Compare the bytes; nothing is ignored.")},
        {QStringLiteral("html"), QStringLiteral("Also write a side-by-side report to OUT."),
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
    const auto a = LoadTranscript(command, files[0], p);
    const auto b = a ? LoadTranscript(command, files[1], p) : std::nullopt;
    if (!a || !b) {
        return 2;
    }
    CompareRules rules;
    rules.strict = p.isSet(QStringLiteral("strict"));
    for (const QString& name : p.values(QStringLiteral("ignore"))) {
        rules.ignoredAttributes.insert(name);
    }
    const std::vector<Exchange> x = ExchangesOf(a->records);
    const std::vector<Exchange> y = ExchangesOf(b->records);
    const std::vector<ExchangePair> pairs = PairExchanges(x, y, rules);

    int same = 0;
    int different = 0;
    int onlyA = 0;
    int onlyB = 0;
    for (const ExchangePair& e : pairs) {
        const QString name = QStringLiteral("exchange %1 %2").arg(e.number).arg(e.label);
        if (e.b == nullptr) {
            ++onlyA;
            PrintLine(name + QStringLiteral(": only in A"));
        } else if (e.a == nullptr) {
            ++onlyB;
            PrintLine(name + QStringLiteral(": only in B"));
        } else if (e.differences.isEmpty()) {
            ++same;
            PrintLine(name + QStringLiteral(": same"));
        } else {
            ++different;
            PrintLine(name + QStringLiteral(": different"));
            for (const QString& d : e.differences) {
                PrintLine(QStringLiteral("  ") + d);
            }
        }
    }
    PrintLine(QStringLiteral("%1 exchanges: %2 same, %3 different, %4 only in A, %5 only in B")
                  .arg(pairs.size())
                  .arg(same)
                  .arg(different)
                  .arg(onlyA)
                  .arg(onlyB));
    const QString html = p.value(QStringLiteral("html"));
    QString error;
    if (!html.isEmpty() && !WriteReport(html, HtmlReport(files[0], files[1], pairs), error)) {
        return Fail(command, error);
    }
    return same == static_cast<int>(pairs.size()) ? 0 : 1;
}

}  // namespace kyr::cli
