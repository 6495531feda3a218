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

// A transcript read back into a store that keeps all of it; its header too.
struct OpenedTranscript {
    bool ok = false;
    QString error;  // "FILE:LINE: what is wrong"
    TranscriptHeader header;
    SessionStore store;
    bool cutShort = false;
};
OpenedTranscript OpenTranscriptFile(const QString& path);

}  // namespace kyr
