#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kyr/run_soak.h"
#include "plan/device_list.h"

namespace kyr {

// What `kyr run` was asked to do, checked.
struct RunOptions {
    QString planPath;
    std::vector<Device> devices;
    QString settingsPath;  // empty: the console's own settings file (see run_settings.h)
    std::int16_t firmware = 5;
    std::string user = "Admin";
    int jobs = 0;  // at most this many devices at once
    QString junitPath;
    QString outPath;
    QString outDir;
    // An existing transcript is never emptied unasked: --append adds this run
    // as a new segment, --force replaces it.
    bool appendOut = false;
    bool replaceOut = false;
    int timeoutMs = 5000;
    bool quiet = false;
    bool check = false;  // --check: read the plan and its files, list every error, send nothing
    std::size_t maxRequestBytes = 0;  // a send step's body at most
    std::size_t maxAnswerBytes = 0;   // an answer's body at most
    SoakOptions soak;                 // soak runs and fleets: kyr/run_soak.h
};

// Reads the arguments after "run". Nothing, with `message` set, when they are
// bad (exit 2) or when --help was asked for (message is then the help, exit 0).
struct RunOptionsResult {
    std::optional<RunOptions> options;
    QString message;
    bool help = false;
};
RunOptionsResult ParseRunOptions(const QStringList& arguments);

// Every option `kyr run` takes, as its parser, its --help, the manual page
// (help2man) and the shell completion (which reads --help) know them.
QList<QCommandLineOption> RunOptionTable();

}  // namespace kyr
