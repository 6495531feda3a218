#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "transcript/record.h"

namespace kyr {

// The header as one JSON object and "\n", keys in the documented order.
std::string HeaderLine(const TranscriptHeader& header);

// A record as one JSON object and "\n": seq, t_us, time, conn, dir, then
// len and data (base64) for tx/rx or event for an event.
std::string RecordLine(const Record& record);

// Parsing one line (without its "\n"). On failure the result is empty and
// error says what is wrong in words a person can act on.
std::optional<TranscriptHeader> ParseHeaderLine(std::string_view line, std::string& error);
std::optional<Record> ParseRecordLine(std::string_view line, std::string& error);

// A line after the first one: a header (it has "kyr_transcript") starts a new
// segment, anything else must be a record. The JSON is parsed once.
using TranscriptLine = std::variant<TranscriptHeader, Record>;
std::optional<TranscriptLine> ParseLaterLine(std::string_view line, std::string& error);

}  // namespace kyr
