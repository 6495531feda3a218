#pragma once

#include <filesystem>

#include "config/service_table.h"
#include "link/session_values.h"
#include "splice/sweep_cursor.h"

namespace kyr {

// The values the console's handlers share, owned by the main window; each
// handler is handed the one it keeps or reads.
struct ConsoleState {
    bool connected = false;              // gConnected: the last status poll read "connected"
    SessionValues session;               // gSessionId, gManagerId, gFarmerId
    SweepCursor sweepCursor;             // mSweepRow: progress of the splice sweeps
    ServiceTable services{};             // gServices: between the settings file and the panel
    std::filesystem::path settingsPath;  // TestApp.ini beside the executable
};

}  // namespace kyr
