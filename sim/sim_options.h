#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

#include "sim/fault_options.h"
#include "sim/login_reader.h"

namespace kyr::sim {

struct SimOptions {
    QHostAddress host{QHostAddress::LocalHost};
    quint16 port = 8080;  // 0 lets the system pick a free port
    Credentials accepted{QStringLiteral("Admin"), QString()};
    QString logFile;  // empty: no exchange log
    FaultOptions faults;
};

// The outcome of reading the command line: options to run with, or a text to
// print (usage or a complaint) and the exit code to end with.
struct CommandLine {
    std::optional<SimOptions> options;
    QString message;
    int exitCode = 0;
};

// `arguments` includes the program name first, as QCoreApplication gives it.
// The password a login must carry comes apart from them (from the
// environment), since every user of the machine can read a command line.
CommandLine parseCommandLine(const QStringList& arguments, const QString& password);

}  // namespace kyr::sim
