#pragma once

#include <QString>
#include <QStringList>

namespace kyr {

// What the console's command line asks for: open the window, or print a text
// (the usage, the version or a complaint) and end with an exit code.
struct ConsoleCommandLine {
    bool openWindow = true;
    QString message;
    int exitCode = 0;
    QString recordFile;     // --record FILE; empty when not given
    QString exchangesFile;  // --exchanges FILE: opened in the Exchanges window at start
};

// `arguments` includes the program name first. Read before any application
// object exists, so that --help, --version and a typo are answered on a
// terminal without a display. The toolkit's own options (-platform, -style,
// ...) are let through for the application to take.
ConsoleCommandLine ParseConsoleCommandLine(const QStringList& arguments);

}  // namespace kyr
