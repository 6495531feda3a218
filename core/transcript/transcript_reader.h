#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "transcript/record.h"

namespace kyr {

// Where and why a file is not a readable transcript.
struct TranscriptError {
    std::string file;
    std::size_t line = 0;  // 1-based; 0 when the file could not be opened at all
    std::string message;

    // "FILE:LINE: MESSAGE" (or "FILE: MESSAGE" without a line).
    std::string Text() const;
};

// The longest line a reader takes by default: room for the biggest answers a
// console records (a 192 MiB answer is 256 MiB of base64).
inline constexpr std::size_t kDefaultMaxTranscriptLine = std::size_t{256} << 20;

// The first line must be a header, which is short; a file that is not a
// transcript at all (a binary file, /dev/zero) is refused after this much.
inline constexpr std::size_t kMaxFirstTranscriptLine = std::size_t{1} << 20;

struct TranscriptLimits {
    std::size_t maxLine = kDefaultMaxTranscriptLine;
    // What the error about a long line adds, e.g. "--max-line SIZE raises it".
    std::string raiseHint;
};

// One recording in a file: its header line and the records after it, up to
// the next header line or the end. seq and t_us start again in each segment,
// and its conn numbers are its own.
struct TranscriptSegment {
    TranscriptHeader header;
    std::size_t headerLine = 0;  // 1-based line of its header in the file
    std::vector<Record> records;
};

struct Transcript {
    TranscriptHeader header;      // = segments.front().header (kept for callers of one segment)
    std::vector<Record> records;  // = segments.front().records (ditto)
    std::vector<TranscriptSegment> segments;  // every segment, in file order, at least one
    // True when the file ends in a line without "\n" that is not a whole
    // record: the writer was cut short. The records before it are all there;
    // readers say so rather than pass over it silently.
    bool cutShort = false;
};

struct TranscriptReadResult {
    bool ok = false;
    Transcript transcript;  // valid when ok
    TranscriptError error;  // valid when !ok
};

// Reads a whole transcript. The first line must be a header; every later line
// a valid record or the header of a new segment (an empty line is an error
// too). Within a segment seq must increase from line to line and t_us never
// go back. Lines longer than limits.maxLine are refused (the first line,
// which must be a short header, after kMaxFirstTranscriptLine), so memory
// stays bounded by the longest line on top of the records kept.
TranscriptReadResult ReadTranscriptFile(const std::string& path,
                                        const TranscriptLimits& limits = {});

// The same rules over text already in memory; fileName is only used in errors.
TranscriptReadResult ParseTranscriptText(std::string_view text, const std::string& fileName,
                                         const TranscriptLimits& limits = {});

}  // namespace kyr
