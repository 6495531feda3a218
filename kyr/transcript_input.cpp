#include "kyr/transcript_input.h"

#include "kyr/cli_support.h"

namespace kyr::cli {

std::optional<Transcript> LoadTranscript(const QString& command, const QString& path) {
    TranscriptReadResult r = ReadTranscriptFile(path.toStdString());
    if (!r.ok) {
        Fail(command, QString::fromStdString(r.error.Text()));
        return std::nullopt;
    }
    if (r.transcript.cutShort) {
        PrintError(command + QStringLiteral(": warning: ") + path +
                   QStringLiteral(": the last line is cut short (the recording ended in it); "
                                  "read up to the line before"));
    }
    return std::move(r.transcript);
}

}  // namespace kyr::cli
