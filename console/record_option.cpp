#include "console/record_option.h"

namespace kyr {

QCommandLineOption RecordOption() {
    return QCommandLineOption(
        QStringLiteral("record"),
        QStringLiteral("Writes every request, answer and link event of the session to <file> "
                       "as a transcript, line by line as it happens."),
        QStringLiteral("file"));
}

}  // namespace kyr
