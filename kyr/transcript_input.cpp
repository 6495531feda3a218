#include "kyr/transcript_input.h"

#include "kyr/cli_support.h"
#include "text/visible_bytes.h"

namespace kyr::cli {
namespace {

QString Visible(const std::string& text) {
    return QString::fromStdString(VisibleBytes(text));
}

QString Count(std::size_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace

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

QString SegmentName(const Transcript& transcript, std::size_t number) {
    const TranscriptSegment& s = transcript.segments.at(number - 1);
    return QStringLiteral("segment %1 of %2 (line %3: device %4, %5, created %6)")
        .arg(number)
        .arg(transcript.segments.size())
        .arg(s.headerLine)
        .arg(Visible(s.header.device), Visible(s.header.tool), Visible(s.header.created));
}

QString SegmentChoiceNote(const QString& path, const Transcript& transcript, std::size_t number) {
    if (number == 0) {
        const std::size_t n = transcript.segments.size();
        return path + QStringLiteral(": ") +
               (n == 1 ? QStringLiteral("its one segment")
                       : QStringLiteral("all %1 segments").arg(n));
    }
    return path + QStringLiteral(": ") + SegmentName(transcript, number);
}

QString SegmentsSummary(const QString& path, std::size_t segments, std::size_t records) {
    return path + QStringLiteral(": ") + Count(segments, "segment", "segments") +
           QStringLiteral(", ") + Count(records, "record", "records");
}

std::optional<std::vector<const TranscriptSegment*>> ChooseSegments(const QString& command,
                                                                    const QString& path,
                                                                    const Transcript& transcript,
                                                                    std::size_t number) {
    const std::size_t n = transcript.segments.size();
    if (number > n) {
        Fail(command, QStringLiteral("%1 has %2; there is no segment %3")
                          .arg(path, Count(n, "segment", "segments"))
                          .arg(number));
        return std::nullopt;
    }
    std::vector<const TranscriptSegment*> chosen;
    for (std::size_t i = 0; i < n; ++i) {
        if (number == 0 || number == i + 1) {
            chosen.push_back(&transcript.segments[i]);
        }
    }
    return chosen;
}

}  // namespace kyr::cli
