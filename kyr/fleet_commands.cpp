// `kyr junit merge` and `kyr metrics merge`: the shards' reports made one.
#include <QCommandLineParser>
#include <QFile>
#include <QSaveFile>
#include <vector>

#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/junit_merge.h"
#include "metrics/latency_summary.h"
#include "metrics/metrics_text.h"

namespace kyr::cli {
namespace {

struct MergeArguments {
    QString out;
    QStringList inputs;
};

// "kyr NAME merge OUT IN..." checked, or the exit code to end with.
std::optional<int> ReadMergeArguments(const QStringList& arguments, const QString& name,
                                      const QString& what, MergeArguments& merge) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Merges the %1 of a plan's shards into that of one run.").arg(what));
    parser.addPositionalArgument(QStringLiteral("merge"), QStringLiteral("the action"));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("the merged file"));
    parser.addPositionalArgument(QStringLiteral("IN"), QStringLiteral("the shards' files"),
                                 QStringLiteral("IN..."));
    if (const auto done = ParseOrExplain(parser, arguments)) {
        return done;
    }
    const QStringList words = parser.positionalArguments();
    if (words.size() < 3 || words[0] != QLatin1String("merge")) {
        return Fail(QStringLiteral("kyr ") + name,
                    QStringLiteral("usage: kyr %1 merge OUT IN... (see --help)").arg(name));
    }
    merge.out = words[1];
    merge.inputs = words.mid(2);
    return std::nullopt;
}

std::optional<QByteArray> ReadAll(const QString& path, const QString& command) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(command, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

// The whole file or nothing: a reader never sees half a report.
int WriteAtomically(const QString& path, const QByteArray& bytes, const QString& command) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return Fail(command, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    return 0;
}

}  // namespace

int RunJUnit(const QStringList& arguments) {
    const QString command = QStringLiteral("kyr junit merge");
    MergeArguments merge;
    if (const auto done = ReadMergeArguments(arguments, QStringLiteral("junit"),
                                             QStringLiteral("JUnit reports"), merge)) {
        return *done;
    }
    std::vector<JUnitInput> inputs;
    for (const QString& path : merge.inputs) {
        const auto xml = ReadAll(path, command);
        if (!xml) {
            return 2;
        }
        inputs.push_back(JUnitInput{path, *xml});
    }
    const JUnitMergeResult merged = MergeJUnitReports(inputs);
    if (!merged.error.isEmpty()) {
        return Fail(command, merged.error);
    }
    return WriteAtomically(merge.out, merged.xml, command);
}

int RunMetricsCommand(const QStringList& arguments) {
    const QString command = QStringLiteral("kyr metrics merge");
    MergeArguments merge;
    if (const auto done = ReadMergeArguments(arguments, QStringLiteral("metrics"),
                                             QStringLiteral("metrics files"), merge)) {
        return *done;
    }
    RunMetrics total;
    for (const QString& path : merge.inputs) {
        const auto text = ReadAll(path, command);
        if (!text) {
            return 2;
        }
        const ParsedMetricsText parsed = ReadMetricsText(
            std::string_view(text->constData(), static_cast<std::size_t>(text->size())));
        if (parsed.error) {
            return Fail(command,
                        path + QStringLiteral(": ") + QString::fromStdString(*parsed.error));
        }
        total.Merge(parsed.metrics);
    }
    const std::string text = WriteMetricsText(total);
    if (const int failed = WriteAtomically(merge.out, QByteArray::fromStdString(text), command)) {
        return failed;
    }
    for (const std::string& line : SummaryLines(total)) {
        PrintLine(QString::fromStdString(line));
    }
    return 0;
}

}  // namespace kyr::cli
