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
    QString which;                    // "segment 2 of 3", "all 3 segments", "its 1 segment"
};

// `segment` 0: all of them; otherwise the 1-based one. Nothing, with error
// set, when the file has no such segment.
std::optional<ChosenExchanges> ChooseSegments(const Transcript& t, int segment, QString& error);

// The option --segment N, and its value: 0 when not given, nothing (with
// error set) when it is not a number from 1.
QCommandLineOption SegmentOption();
std::optional<int> SegmentValue(const QCommandLineParser& p, QString& error);

}  // namespace kyr::cli
