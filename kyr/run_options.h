#pragma once

#include <QString>
#include <QStringList>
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
    QString settingsPath;  // empty: the console's built-in defaults
    std::int16_t firmware = 5;
    std::string user = "Admin";
    int jobs = 0;  // at most this many devices at once
    QString junitPath;
    QString outPath;
    QString outDir;
    int timeoutMs = 5000;
    bool quiet = false;
    SoakOptions soak;  // soak runs and fleets: kyr/run_soak.h
};

// Reads the arguments after "run". Nothing, with `message` set, when they are
// bad (exit 2) or when --help was asked for (message is then the help, exit 0).
struct RunOptionsResult {
    std::optional<RunOptions> options;
    QString message;
    bool help = false;
};
RunOptionsResult ParseRunOptions(const QStringList& arguments);

}  // namespace kyr
