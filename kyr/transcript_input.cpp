#include "kyr/transcript_input.h"

#include <cstdint>
#include <string>

#include "kyr/cli_support.h"
#include "text/visible_bytes.h"

namespace kyr::cli {
namespace {

QString Visible(const std::string& text) {
    return QString::fromStdString(VisibleBytes(text));
}

// "4096", "64K", "256M", "1G" (binary multiples); nothing for anything else,
// zero included, or a size too large to hold.
std::optional<std::size_t> ParseByteSize(const std::string& text) {
    std::size_t digits = 0;
    std::uint64_t n = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        if (n > (std::uint64_t{1} << 40)) {
            return std::nullopt;
        }
        n = n * 10 + static_cast<std::uint64_t>(text[digits] - '0');
        ++digits;
    }
    const std::string unit = text.substr(digits);
    unsigned shift = 0;
    if (unit == "K" || unit == "k" || unit == "KiB") {
        shift = 10;
    } else if (unit == "M" || unit == "MiB") {
        shift = 20;
    } else if (unit == "G" || unit == "GiB") {
        shift = 30;
    } else if (!unit.empty()) {
        return std::nullopt;
    }
    if (digits == 0 || n == 0 || n > (std::uint64_t{1} << (44 - shift))) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(n << shift);
}

QString Count(std::size_t n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

}  // namespace

QCommandLineOption MaxLineOption() {
    return {QStringLiteral("max-line"),
            QStringLiteral("The longest transcript line to read (default 256M); a longer one is "
                           "refused with its line number. K, M and G are 1024, 1024^2, 1024^3."),
            QStringLiteral("SIZE")};
}

TranscriptLimits DefaultTranscriptLimits() {
    TranscriptLimits limits;
    limits.raiseHint = "--max-line SIZE raises it";
    return limits;
}

std::optional<TranscriptLimits> TranscriptLimitsOf(const QString& command,
                                                   const QCommandLineParser& parser) {
    TranscriptLimits limits = DefaultTranscriptLimits();
    const QString text = parser.value(QStringLiteral("max-line"));
    if (text.isEmpty()) {
        return limits;
    }
    if (const auto bytes = ParseByteSize(text.toStdString())) {
        limits.maxLine = *bytes;
        return limits;
    }
    Fail(command, QStringLiteral("--max-line takes a size such as 4096, 64K, 256M or 1G, not '%1'")
                      .arg(text));
    return std::nullopt;
}

std::optional<Transcript> LoadTranscript(const QString& command, const QString& path,
                                         const TranscriptLimits& limits) {
    TranscriptReadResult r = ReadTranscriptFile(path.toStdString(), limits);
    if (!r.ok) {
        Fail(command, QString::fromStdString(r.error.Text()));
        return std::nullopt;
    }
    if (r.transcript.cutShort) {
        WarnCutShort(command, path);
    }
    return std::move(r.transcript);
}

std::optional<Transcript> LoadTranscript(const QString& command, const QString& path,
                                         const QCommandLineParser& parser) {
    const auto limits = TranscriptLimitsOf(command, parser);
    return limits ? LoadTranscript(command, path, *limits) : std::nullopt;
}

void WarnCutShort(const QString& command, const QString& path) {
    PrintError(command + QStringLiteral(": warning: ") + path +
               QStringLiteral(": the last line is cut short (the recording ended in it); "
                              "read up to the line before"));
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
        return AllSegmentsNote(path, transcript.segments.size());
    }
    return path + QStringLiteral(": ") + SegmentName(transcript, number);
}

QString AllSegmentsNote(const QString& path, std::size_t segments) {
    return path + QStringLiteral(": ") +
           (segments == 1 ? QStringLiteral("its one segment")
                          : QStringLiteral("all %1 segments").arg(segments));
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
