#include "config/settings_location.h"

#include <unistd.h>

#include <system_error>

#include "config/service_table.h"

namespace kyr {
namespace fs = std::filesystem;

namespace {

// The XDG base directory rule: a relative $XDG_CONFIG_HOME is to be ignored.
fs::path ConfigurationFolder(const SettingsPlace& place) {
    if (place.xdgConfigHome.is_absolute()) {
        return place.xdgConfigHome;
    }
    if (place.home.is_absolute()) {
        return place.home / ".config";
    }
    return {};
}

// Folders that belong to the system's packages, never to one program.
bool IsSystemProgramFolder(const fs::path& folder) {
    const fs::path plain = folder.lexically_normal();
    for (const char* system :
         {"/bin", "/sbin", "/usr/bin", "/usr/sbin", "/usr/local/bin", "/usr/local/sbin"}) {
        if (plain == fs::path(system) || plain == fs::path(system) / "") {
            return true;
        }
    }
    return false;
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

fs::path ChooseSettingsFile(const SettingsPlace& place) {
    const fs::path configuration = ConfigurationFolder(place);
    const bool ownFolder =
        place.executableFolderWritable && !IsSystemProgramFolder(place.executableFolder);
    if (ownFolder || configuration.empty()) {
        return SettingsFilePath(place.executableFolder);
    }
    return configuration / "kyr-console" / "TestApp.ini";
}

bool FolderIsWritable(const fs::path& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

fs::path PrepareSettingsFile(const SettingsPlace& place) {
    const fs::path beside = SettingsFilePath(place.executableFolder);
    const fs::path chosen = ChooseSettingsFile(place);
    if (chosen == beside || Exists(chosen)) {
        return chosen;
    }
    std::error_code error;
    fs::create_directories(chosen.parent_path(), error);
    if (!error && Exists(beside)) {
        fs::copy_file(beside, chosen, error);
        // The copy is the user's own to edit, whatever the bits of the original.
        fs::permissions(chosen, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add, error);
    }
    return error && Exists(beside) ? beside : chosen;
}

}  // namespace kyr
