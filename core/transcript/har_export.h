#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "transcript/transcript_reader.h"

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

// Where the HAR goes, piece by piece; false when a piece cannot be written.
using HarSink = std::function<bool(std::string_view)>;

struct HarExportResult {
    bool ok = false;
    std::string error;  // the transcript's error (file, line), or a write that failed
    HarExportStats stats;
    bool cutShort = false;  // the transcript's last line was cut short
};

// The same HAR from a transcript file of any size, in memory bounded by its
// longest line and by the exchanges still open at one time: entries are
// written as the file is read, then the file is read again for its lines.
HarExportResult WriteHarOfTranscriptFile(const std::string& path, const TranscriptLimits& limits,
                                         std::string_view tool, const HarSink& sink);

}  // namespace kyr
