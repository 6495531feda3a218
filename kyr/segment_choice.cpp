#include "kyr/segment_choice.h"

namespace kyr::cli {

std::optional<ChosenExchanges> ChooseSegments(const Transcript& t, int segment, QString& error) {
    // A transcript made in memory may give its records alone: one segment.
    const std::vector<TranscriptSegment> alone{{t.header, 1, t.records}};
    const std::vector<TranscriptSegment>& segments = t.segments.empty() ? alone : t.segments;
    const auto count = static_cast<int>(segments.size());
    if (segment > count) {
        error = QStringLiteral("there is no segment %1: the file holds %2").arg(segment).arg(count);
        return std::nullopt;
    }
    ChosenExchanges chosen;
    for (int i = 0; i < count; ++i) {
        if (segment == 0 || segment == i + 1) {
            // Each segment's conn numbers are its own: framed segment by segment.
            for (Exchange& e : ExchangesOf(segments[static_cast<std::size_t>(i)].records)) {
                chosen.exchanges.push_back(std::move(e));
            }
        }
    }
    chosen.which = segment != 0 ? QStringLiteral("segment %1 of %2").arg(segment).arg(count)
                   : count == 1 ? QStringLiteral("its 1 segment")
                                : QStringLiteral("all %1 segments").arg(count);
    return chosen;
}

QCommandLineOption SegmentOption() {
    return {QStringLiteral("segment"),
            QStringLiteral("Use only the Nth recording (segment) of a file; default: all."),
            QStringLiteral("n")};
}

std::optional<int> SegmentValue(const QCommandLineParser& p, QString& error) {
    if (!p.isSet(QStringLiteral("segment"))) {
        return 0;
    }
    bool ok = false;
    const int n = p.value(QStringLiteral("segment")).toInt(&ok);
    if (!ok || n < 1) {
        error = QStringLiteral("--segment takes a number from 1");
        return std::nullopt;
    }
    return n;
}

}  // namespace kyr::cli
