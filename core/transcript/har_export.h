#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kyr {

struct HarExportStats {
    std::size_t entries = 0;
    std::size_t notEntries = 0;  // exchanges HAR cannot hold as an entry (no whole request head)
};

// A transcript's text as a HAR 1.2 log: one entry per exchange (request
// method, URL from the Host header, headers, postData; response status,
// headers, content; timings from the records), and in the log's "_kyr" field
// the transcript's own lines, so importing the HAR gives the same file byte
// for byte. Bodies that are not UTF-8 go as base64 (responses) or shown by
// the one rule with a comment saying so (requests, where HAR has no
// encoding). `text` must be a transcript ParseTranscriptText accepts.
std::string HarOfTranscriptText(std::string_view text, std::string_view tool,
                                HarExportStats& stats);

}  // namespace kyr
