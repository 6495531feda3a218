#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kyr {

struct HarImportResult {
    bool ok = false;
    std::string error;       // what is wrong, naming the entry or field
    std::string transcript;  // the transcript's text
    bool exact = false;      // written back from the log's "_kyr" lines, byte for byte
    std::size_t entries = 0;
    std::size_t segments = 0;
    // What had to be guessed for a HAR written by another tool, one line each.
    std::vector<std::string> guesses;
};

// A HAR 1.2 log as a transcript. A log written by kyr export carries the
// transcript's own lines and gives them back exactly; any other log is
// rebuilt from its entries (one segment per device, requests and answers as
// HTTP/1.1 bytes, times from startedDateTime and the timings, passwords
// masked), and says what it guessed. `tool` names the importer in headers.
HarImportResult TranscriptOfHar(std::string_view har, std::string_view tool);

// A HAR to read: the file at `path`, else `text`.
struct HarSource {
    std::string_view text;
    std::string path;
};

// Takes the transcript line by line (without its line end; `ended` says
// whether it had one); false when it cannot be written.
using HarLineSink = std::function<bool(std::string_view line, bool ended)>;

// TranscriptOfHar for a HAR of any size, read twice with a streaming parser
// (first what the log holds, then its lines or its entries one at a time):
// a kyr export log takes memory bounded by its longest line; another tool's
// log by its largest entry and a few dozen bytes a record, the rebuilt
// requests and answers waiting in a temporary file until each device's
// records are in time order. The lines go to `sink` unchecked: the caller
// reads them back (TranscriptStream) before it keeps them; result.transcript
// stays empty.
HarImportResult ImportHar(const HarSource& source, std::string_view tool, const HarLineSink& sink);

}  // namespace kyr
