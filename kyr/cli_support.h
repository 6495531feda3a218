#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <functional>
#include <optional>

#include "util/line_printer.h"

namespace kyr::cli {

// A line on stdout / stderr, flushed at once (tests and scripts read the
// first line while the program keeps running).
void PrintLine(const QString& line);
void PrintError(const QString& line);

// Lines through a LinePrinter (kyr record and serve: printing never holds up serving).
std::function<void(const QString&)> PrintVia(LinePrinter& printer);

// "kyr record: message" on stderr; returns 2, the exit code of bad use or
// unreadable input.
int Fail(const QString& command, const QString& message);

// "kyr 0.0.25", what every command's --version prints.
QString VersionLine();

// Parses arguments (arguments[0] is "kyr <name>") with --help and --version
// options added. Returns an exit code when the command must end now: 0 after
// printing the help or the version, 2 after a parse error; nothing when the
// command should go on.
std::optional<int> ParseOrExplain(QCommandLineParser& parser, const QStringList& arguments);

// "HOST:PORT" with a port 0..65535 (0 only when allowZero); an IPv6 address
// in brackets, "[::1]:PORT". host is kept without the brackets.
struct HostPort {
    QString host;
    quint16 port = 0;
    QString Text() const;
};
std::optional<HostPort> ParseHostPort(const QString& text, bool allowZero, QString& error);

// Listens on an IP address given as such. A name or a typo is refused rather
// than read as "no address", which would listen on every interface.
// The backlog is the system's (somaxconn), not Qt's 50, so a burst of
// connects is taken at once instead of waiting for resent SYNs.
bool ListenOn(QTcpServer& server, const HostPort& at, QString& error);

// "127.0.0.1:PORT" or "[::1]:PORT": where a listening server is.
QString ListeningText(const QTcpServer& server);

}  // namespace kyr::cli
