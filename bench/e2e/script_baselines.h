#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kyr::bench {

// One run of a program, timed from its start to its exit.
struct ScriptRun {
    double wallNs = 0;
    QString output;
    bool ok = false;
};

// Runs a program to its end (at most 60 s), timing it from start to exit.
ScriptRun RunTimed(const QString& program, const QStringList& arguments);

// Debian's own interpreter when there is one, not a version manager's shim
// that would add its own start-up to every run.
QString PythonProgram();

// A script of bench/peers.
QString PeerScript(const char* name);

// req1.xml .. req8.xml in folder: the bodies of the eight groom requests.
void WriteRequestBodies(const std::filesystem::path& folder,
                        const std::vector<std::string>& groomRequests);

// The eight-row sweep as scripts do it against 127.0.0.1:port, with the
// bodies that WriteRequestBodies left in folder.
struct ScriptSweeps {
    double curlNs = 0;             // the curl loop, one process per request
    std::vector<double> pythonNs;  // http.client, timed over an open connection
    double pythonScriptNs = 0;     // one http.client sweep, interpreter start to exit
};
// False (and a progress line) when a script failed. withWholeScript adds the
// run of the Python client timed whole.
bool RunScriptSweeps(std::uint16_t port, const std::filesystem::path& folder, bool withWholeScript,
                     ScriptSweeps& sweeps);

}  // namespace kyr::bench
