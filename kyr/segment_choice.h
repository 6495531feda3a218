#pragma once

#include <QCommandLineParser>
#include <QString>
#include <optional>
#include <vector>

#include "transcript/exchanges.h"
#include "transcript/transcript_reader.h"

namespace kyr::cli {

// The exchanges of the recordings (segments) of a transcript that a command
// works on, and which they are, said for a person.
struct ChosenExchanges {
    std::vector<Exchange> exchanges;  // segment after segment, each in its own order
    QString which;                    // "segment 2 of 3", "all 3 segments", "its one segment"
};

// Reads a transcript as a stream and frames the exchanges of segment
// `segment` (1-based; 0: all of them) as the records come, so no record is
// held beside the exchanges. A file that is not a transcript, or that has no
// such segment, is reported on stderr ("kyr diff: FILE:LINE: ...") and gives
// nothing; a last line cut short is read up to, with the reader's warning.
std::optional<ChosenExchanges> ReadExchanges(const QString& command, const QString& path,
                                             int segment, const TranscriptLimits& limits);

// The option --segment N, and its value: 0 when not given, nothing (with
// error set) when it is not a number from 1.
QCommandLineOption SegmentOption();
std::optional<int> SegmentValue(const QCommandLineParser& p, QString& error);

}  // namespace kyr::cli
