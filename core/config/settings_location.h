#pragma once

#include <filesystem>

namespace kyr {

// What decides where this run's settings file lives: the folder of the
// executable and the user's configuration folders from the environment.
struct SettingsPlace {
    std::filesystem::path executableFolder;
    bool executableFolderWritable = false;
    std::filesystem::path xdgConfigHome;  // $XDG_CONFIG_HOME; empty when unset
    std::filesystem::path home;           // $HOME; empty when unset
};

// TestApp.ini beside the program when this user can write the program's
// folder (a build, an unpacked copy); otherwise kyr-console/TestApp.ini in the
// user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), so that an
// installed copy in /usr/bin can still save. A copy in a system program folder
// (/usr/bin, /usr/local/bin, ...) uses the user's folder even when run by
// root: a file written there would outlive the package. Beside the program
// too when the environment names no configuration folder at all.
std::filesystem::path ChooseSettingsFile(const SettingsPlace& place);

// Whether this user may create files in `folder` (permission bits, a
// read-only mount).
bool FolderIsWritable(const std::filesystem::path& folder);

// The chosen file, made ready to be used: a file in the user's configuration
// folder gets its folder, and starts as a copy of the one beside the program
// when there is one and the user has none yet. When that copy cannot be made
// the program's own file is used (read, and reported unsavable on a save).
std::filesystem::path PrepareSettingsFile(const SettingsPlace& place);

}  // namespace kyr
