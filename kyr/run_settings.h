#pragma once

#include <filesystem>
#include <optional>

#include "config/settings_location.h"

namespace kyr {

// The settings file `kyr run` reads when --settings is not given: the one the
// console itself would use started from the same folder (TestApp.ini beside
// the programs of an unpacked copy, else ~/.config/kyr-console/TestApp.ini),
// or, when that does not exist yet, the TestApp.ini beside the program that
// the console would copy there on its first start. Nothing when neither
// exists: the console's defaults then. `looked` is the file looked for first.
std::optional<std::filesystem::path> ConsoleSettingsFile(const SettingsPlace& place,
                                                         std::filesystem::path& looked);

// The place of this program: its folder and the user's configuration folders.
SettingsPlace ThisProgramsPlace();

}  // namespace kyr
