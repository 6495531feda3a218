#pragma once

#include <QString>
#include <vector>

#include "session/session_store.h"
#include "transcript/record.h"

namespace kyr {

// Writes the records as a whole transcript file, a segment per device (as
// --record cuts them, SegmentCutter): to a temporary file beside it first,
// which then takes the file's place, so a failed save never leaves half a
// transcript and never spoils the file it was to replace. False with the
// reason, "PATH: why".
bool SaveTranscriptFile(const QString& path, const TranscriptHeader& header,
                        const SessionStore& store, QString* error);

// One segment of a transcript file (one recording, with its own header),
// read back into a store that keeps all of it.
struct OpenedSegment {
    TranscriptHeader header;
    std::size_t headerLine = 0;  // 1-based line of its header in the file
    SessionStore store;
};

// A transcript file read back, every segment of it, and the one shown.
struct OpenedTranscript {
    bool ok = false;
    QString error;                        // "FILE:LINE: what is wrong"
    std::vector<OpenedSegment> segments;  // in file order; at least one when ok
    std::size_t shown = 0;
    bool cutShort = false;
    QString notes;  // what a capture's import left out or found missing, or empty

    const OpenedSegment& Shown() const { return segments[shown]; }
    // "segment 2 of 3, from line 41", or empty for a file of one segment.
    QString ShownText() const;
};
OpenedTranscript OpenTranscriptFile(const QString& path);

}  // namespace kyr
