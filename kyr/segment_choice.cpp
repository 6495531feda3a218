#include "kyr/segment_choice.h"

#include "kyr/cli_support.h"
#include "kyr/transcript_input.h"
#include "text/visible_bytes.h"
#include "transcript/transcript_stream.h"

namespace kyr::cli {

std::optional<ChosenExchanges> ReadExchanges(const QString& command, const QString& path,
                                             int segment, const TranscriptLimits& limits) {
    TranscriptStream stream(limits);
    if (!stream.Open(path.toStdString())) {
        Fail(command, QString::fromStdString(stream.Error().Text()));
        return std::nullopt;
    }
    ChosenExchanges chosen;
    ExchangeFramer framer;  // each segment's conn numbers are its own
    const auto take = [&] {
        for (Exchange& e : framer.Finish()) {
            chosen.exchanges.push_back(std::move(e));
        }
    };
    bool wanted = false;
    for (;;) {
        const TranscriptStream::Item item = stream.Next();
        if (item == TranscriptStream::Item::Error) {
            Fail(command, QString::fromStdString(stream.Error().Text()));
            return std::nullopt;
        }
        if (item == TranscriptStream::Item::End) {
            break;
        }
        if (item == TranscriptStream::Item::Header) {
            take();
            wanted = segment == 0 || static_cast<std::size_t>(segment) == stream.SegmentNumber();
        } else if (wanted) {
            framer.Add(std::move(stream.Current()));
        }
    }
    take();
    if (stream.CutShort()) {
        WarnCutShort(command, path);
    }
    const auto count = static_cast<int>(stream.SegmentNumber());
    if (segment > count) {
        Fail(command, QString::fromStdString(VisibleBytes(path.toStdString())) +
                          QStringLiteral(": there is no segment %1: the file holds %2")
                              .arg(segment)
                              .arg(count));
        return std::nullopt;
    }
    chosen.which = segment != 0 ? QStringLiteral("segment %1 of %2").arg(segment).arg(count)
                   : count == 1 ? QStringLiteral("its one segment")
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
