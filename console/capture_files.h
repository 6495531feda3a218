#pragma once

#include <QString>

#include "console/transcript_files.h"
#include "session/session_store.h"

namespace kyr {

// Reads a packet capture (pcap or pcapng) into the segments of a transcript
// in memory, one segment per device, as `kyr import` turns it into a file.
// At most `bound` records and bytes in all: past them the reading stops and
// the notes say so. What the import left out or found missing goes into the
// notes; an unreadable capture or link type gives !ok and "FILE: why" in the
// words kyr import uses.
OpenedTranscript OpenCaptureFile(const QString& path, SessionStore::Bound bound);

}  // namespace kyr
