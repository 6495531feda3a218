#include "kyr/har_commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/transcript_input.h"
#include "kyr_version.h"
#include "transcript/har_export.h"
#include "transcript/har_import.h"
#include "transcript/transcript_reader.h"

namespace kyr::cli {
namespace {

// A HAR is read whole; this keeps a hostile or mistaken file from taking the
// machine's memory (a HAR's bodies are in it twice as text).
constexpr qint64 kMaxHar = qint64{1} << 30;

std::optional<QByteArray> ReadWhole(const QString& command, const QString& path, qint64 limit) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Fail(command, path + QStringLiteral(": cannot be read: ") + f.errorString());
        return std::nullopt;
    }
    if (f.size() > limit) {
        Fail(command, path + QStringLiteral(": %1 bytes; files over %2 MiB are not read")
                                 .arg(f.size())
                                 .arg(limit >> 20));
        return std::nullopt;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        Fail(command, path + QStringLiteral(": read failed: ") + f.errorString());
        return std::nullopt;
    }
    return bytes;
}

// Written beside the output and renamed over it: never half a file.
bool WriteWhole(const QString& command, const QString& out, const std::string& text) {
    const QString temp = out + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !f.flush()) {
        Fail(command, temp + QStringLiteral(": ") + f.errorString());
        f.remove();
        return false;
    }
    f.close();
    QFile::remove(out);
    if (!QFile::rename(temp, out)) {
        Fail(command, out + QStringLiteral(": cannot be replaced"));
        QFile::remove(temp);
        return false;
    }
    return true;
}

}  // namespace

bool LooksLikeHar(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray start = f.read(4096).trimmed();
    return start.startsWith('{') || start.startsWith("\xef\xbb\xbf{");
}

int ImportHar(const QString& command, const QString& input, const QString& out, bool force) {
    if (QFileInfo::exists(out) && !force) {
        return Fail(command, out + QStringLiteral(" exists; --force replaces it"));
    }
    const auto har = ReadWhole(command, input, kMaxHar);
    if (!har) {
        return 2;
    }
    const std::string tool = std::string("kyr import ") + version::kText;
    std::string_view text(har->constData(), static_cast<std::size_t>(har->size()));
    if (text.substr(0, 3) == "\xef\xbb\xbf") {
        text.remove_prefix(3);
    }
    const HarImportResult r = TranscriptOfHar(text, tool);
    if (!r.ok) {
        return Fail(command, input + QStringLiteral(": ") + QString::fromStdString(r.error));
    }
    for (const std::string& guess : r.guesses) {
        PrintError(command + QStringLiteral(": ") + input + QStringLiteral(": guessed: ") +
                   QString::fromStdString(guess));
    }
    if (!WriteWhole(command, out, r.transcript)) {
        return 2;
    }
    PrintLine(QStringLiteral("%1: %2: %3 entries, %4 segment(s) in %5%6")
                  .arg(command, input)
                  .arg(r.entries)
                  .arg(r.segments)
                  .arg(out)
                  .arg(r.exact ? QStringLiteral(" (its kyr lines, exactly)")
                               : QStringLiteral(" (rebuilt from its entries)")));
    return 0;
}

int RunExport(const QStringList& arguments) {
    const QString command = arguments.value(0);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Writes a transcript as a HAR 1.2 log, the format web tools read and write: one\n"
        "entry per exchange (request, response, timings). What HAR cannot hold (the exact\n"
        "bytes, the arrival pieces, the events) is in the log's _kyr field, which other\n"
        "tools pass over and from which kyr import writes the transcript back exactly."));
    p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The transcript."));
    p.addOptions({
        {QStringLiteral("har"), QStringLiteral("The HAR file to write."), QStringLiteral("out")},
        {QStringLiteral("force"), QStringLiteral("Replace the --har file when it exists.")},
        MaxLineOption(),
    });
    if (const auto exit = ParseOrExplain(p, arguments)) {
        return *exit;
    }
    if (p.positionalArguments().size() != 1) {
        return Fail(command, QStringLiteral("one transcript FILE is needed"));
    }
    const QString out = p.value(QStringLiteral("har"));
    if (out.isEmpty()) {
        return Fail(command, QStringLiteral("--har OUT is needed: where the HAR goes"));
    }
    if (QFileInfo::exists(out) && !p.isSet(QStringLiteral("force"))) {
        return Fail(command, out + QStringLiteral(" exists; --force replaces it"));
    }
    const auto limits = TranscriptLimitsOf(command, p);
    if (!limits) {
        return 2;
    }
    const QString path = p.positionalArguments().constFirst();
    const auto bytes = ReadWhole(command, path, kMaxHar);
    if (!bytes) {
        return 2;
    }
    const std::string_view text(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    const TranscriptReadResult read = ParseTranscriptText(text, path.toStdString(), *limits);
    if (!read.ok) {
        return Fail(command, QString::fromStdString(read.error.Text()));
    }
    if (read.transcript.cutShort) {
        WarnCutShort(command, path);
    }
    HarExportStats stats;
    const std::string har = HarOfTranscriptText(text, version::kText, stats);
    if (!WriteWhole(command, out, har)) {
        return 2;
    }
    PrintLine(
        QStringLiteral("%1: %2: %3 entries in %4").arg(command, path).arg(stats.entries).arg(out) +
        (stats.notEntries > 0
             ? QStringLiteral(" (%1 exchanges without a whole request head are in _kyr only)")
                   .arg(stats.notEntries)
             : QString()));
    return 0;
}

}  // namespace kyr::cli
