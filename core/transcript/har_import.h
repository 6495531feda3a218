#pragma once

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

}  // namespace kyr
