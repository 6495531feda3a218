#pragma once

#include <filesystem>

#include "config/service_table.h"
#include "link/session_values.h"
#include "splice/sweep_cursor.h"

namespace kyr {

// The values the console's handlers share, owned by the main window and
// handed to each part that needs them.
struct ConsoleState {
    bool gConnected = false;             // true exactly when the last status poll read "connected"
    SessionValues session;               // gSessionId, gManagerId, gFarmerId
    SweepCursor mSweepRow;               // progress of the splice sweeps
    ServiceTable gServices{};            // staging between the settings file and the panel
    std::filesystem::path settingsPath;  // TestApp.ini beside the executable
};

}  // namespace kyr
