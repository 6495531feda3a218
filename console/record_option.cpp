#include "console/record_option.h"

namespace kyr {

QCommandLineOption RecordOption() {
    return QCommandLineOption(
        QStringLiteral("record"),
        QStringLiteral("Appends every request, answer and link event of the session to "
                       "<file> as a transcript, line by line as it happens; the file is never "
                       "emptied (each run, and each device, adds a segment)."),
        QStringLiteral("file"));
}

}  // namespace kyr
