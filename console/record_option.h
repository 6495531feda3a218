#pragma once

#include <QCommandLineOption>

namespace kyr {

// --record FILE: every record of the session appended to FILE as it happens,
// one transcript line each, flushed per line (for soak tests left running),
// in segments of its own after what FILE held (SessionRecorder::RecordTo).
// Without it nothing is written to disk.
QCommandLineOption RecordOption();

}  // namespace kyr
