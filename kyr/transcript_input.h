#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "transcript/transcript_reader.h"

namespace kyr::cli {

// --max-line SIZE: the longest transcript line a command reads (default
// 256M), for every command that reads transcripts.
QCommandLineOption MaxLineOption();
// The limits a parsed command line asks for (with the hint that names the
// option); a bad SIZE is reported on stderr and gives nothing.
std::optional<TranscriptLimits> TranscriptLimitsOf(const QString& command,
                                                   const QCommandLineParser& parser);
// The default limits, naming the option that raises them.
TranscriptLimits DefaultTranscriptLimits();

// Reads a transcript for a command. A file that is not one is reported on
// stderr (file, line, what is wrong) and gives nothing; a file whose last
// line was cut short is read up to it, with a warning saying so.
std::optional<Transcript> LoadTranscript(
    const QString& command, const QString& path,
    const TranscriptLimits& limits = DefaultTranscriptLimits());

// The same with the limits of a command line that has MaxLineOption().
std::optional<Transcript> LoadTranscript(const QString& command, const QString& path,
                                         const QCommandLineParser& parser);

// The warning for a file whose last line was cut short.
void WarnCutShort(const QString& command, const QString& path);

// How a reader says which recordings of a file it uses. Segments are
// numbered from 1 in file order.
//
// "segment 2 of 3 (line 5: device 127.0.0.1:8080, kyr record 0.0.25, created ...)"
QString SegmentName(const Transcript& transcript, std::size_t number);
// "FILE: all 3 segments" or "FILE: segment 2 of 3 (line 5: ...)"; number 0 is all.
QString SegmentChoiceNote(const QString& path, const Transcript& transcript, std::size_t number);
// "FILE: all 3 segments" (or "its one segment") for a file of that many.
QString AllSegmentsNote(const QString& path, std::size_t segments);
// "FILE: 2 segments, 7 records" (a closing line).
QString SegmentsSummary(const QString& path, std::size_t segments, std::size_t records);

// The segments chosen by a --segment N value (0: all). A number the file
// does not have is reported on stderr, naming the file and how many it has.
std::optional<std::vector<const TranscriptSegment*>> ChooseSegments(const QString& command,
                                                                    const QString& path,
                                                                    const Transcript& transcript,
                                                                    std::size_t number);

}  // namespace kyr::cli
