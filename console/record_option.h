#pragma once

#include <QCommandLineOption>

namespace kyr {

// --record FILE: every record of the session appended to FILE as it happens,
// one transcript line each, flushed per line (for soak tests left running).
// Without it nothing is written to disk.
QCommandLineOption RecordOption();

}  // namespace kyr
