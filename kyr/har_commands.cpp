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
#include "transcript/transcript_stream.h"

namespace kyr::cli {
namespace {

// A file written beside the output and renamed over it at the end: never
// half a file, however much is streamed into it.
class OutputFile {
  public:
    OutputFile(const QString& command, const QString& out)
        : m_command(command),
          m_out(out),
          m_file(out + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid())) {}
    ~OutputFile() {
        if (!m_done) {
            m_file.remove();
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Open() {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            Fail(m_command, m_file.fileName() + QStringLiteral(": ") + m_file.errorString());
            return false;
        }
        return true;
    }
    bool Write(std::string_view piece) {
        return m_file.write(piece.data(), static_cast<qint64>(piece.size())) ==
               static_cast<qint64>(piece.size());
    }
    QString Path() const { return m_file.fileName(); }
    // The write error in the system's words, for a sink that returned false.
    int FailWrite() {
        return Fail(m_command, m_file.fileName() + QStringLiteral(": ") + m_file.errorString());
    }
    bool Flush() { return m_file.flush(); }
    bool Commit() {
        if (!m_file.flush()) {
            FailWrite();
            return false;
        }
        m_file.close();
        QFile::remove(m_out);
        if (!QFile::rename(m_file.fileName(), m_out)) {
            Fail(m_command, m_out + QStringLiteral(": cannot be replaced"));
            return false;
        }
        m_done = true;
        return true;
    }

  private:
    QString m_command;
    QString m_out;
    QFile m_file;
    bool m_done = false;
};

// The transcript just written, read back as every reader will read it: the
// error in the words of the HAR's place, else its segments.
std::optional<std::size_t> SegmentsOf(const QString& path, bool exact, std::string& error) {
    TranscriptStream stream;
    if (!stream.Open(path.toStdString())) {
        error = stream.Error().message;
        return std::nullopt;
    }
    for (;;) {
        switch (stream.Next()) {
            case TranscriptStream::Item::Error: {
                TranscriptError e = stream.Error();
                e.file = exact ? "log._kyr.lines" : "import";
                error = exact ? e.Text()
                              : "the transcript made from the HAR does not read back: " + e.Text();
                return std::nullopt;
            }
            case TranscriptStream::Item::End:
                return stream.SegmentNumber();
            default:
                break;
        }
    }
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
    OutputFile file(command, out);
    if (!file.Open()) {
        return 2;
    }
    const std::string tool = std::string("kyr import ") + version::kText;
    bool writeFailed = false;
    const HarImportResult r =
        kyr::ImportHar(HarSource{{}, QFile::encodeName(input).toStdString()}, tool,
                       [&](std::string_view line, bool ended) {
                           writeFailed = !file.Write(line) || (ended && !file.Write("\n"));
                           return !writeFailed;
                       });
    if (writeFailed) {
        return file.FailWrite();
    }
    if (!r.ok) {
        return Fail(command, input + QStringLiteral(": ") + QString::fromStdString(r.error));
    }
    if (!file.Flush()) {
        return file.FailWrite();
    }
    std::string error;
    const auto segments = SegmentsOf(file.Path(), r.exact, error);
    if (!segments) {
        return Fail(command, input + QStringLiteral(": ") + QString::fromStdString(error));
    }
    for (const std::string& guess : r.guesses) {
        PrintError(command + QStringLiteral(": ") + input + QStringLiteral(": guessed: ") +
                   QString::fromStdString(guess));
    }
    if (!file.Commit()) {
        return 2;
    }
    PrintLine(QStringLiteral("%1: %2: %3 entries, %4 segment(s) in %5%6")
                  .arg(command, input)
                  .arg(r.entries)
                  .arg(*segments)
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
    OutputFile file(command, out);
    if (!file.Open()) {
        return 2;
    }
    bool writeFailed = false;
    const HarExportResult r = WriteHarOfTranscriptFile(path.toStdString(), *limits, version::kText,
                                                       [&](std::string_view piece) {
                                                           writeFailed = !file.Write(piece);
                                                           return !writeFailed;
                                                       });
    if (writeFailed) {
        return file.FailWrite();
    }
    if (!r.ok) {
        return Fail(command, QString::fromStdString(r.error));
    }
    if (r.cutShort) {
        WarnCutShort(command, path);
    }
    if (!file.Commit()) {
        return 2;
    }
    const HarExportStats& stats = r.stats;
    PrintLine(
        QStringLiteral("%1: %2: %3 entries in %4").arg(command, path).arg(stats.entries).arg(out) +
        (stats.notEntries > 0
             ? QStringLiteral(" (%1 exchanges without a whole request head are in _kyr only)")
                   .arg(stats.notEntries)
             : QString()));
    return 0;
}

}  // namespace kyr::cli
