#include "kyr/run_settings.h"

#include <QCoreApplication>
#include <system_error>

namespace kyr {
namespace {

std::filesystem::path PathOf(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::optional<std::filesystem::path> ConsoleSettingsFile(const SettingsPlace& place,
                                                         std::filesystem::path& looked) {
    looked = ChooseSettingsFile(place);
    if (IsFile(looked)) {
        return looked;
    }
    const std::filesystem::path beside = place.executableFolder / "TestApp.ini";
    if (IsFile(beside)) {
        return beside;
    }
    return std::nullopt;
}

SettingsPlace ThisProgramsPlace() {
    SettingsPlace place;
    place.executableFolder = PathOf(QCoreApplication::applicationDirPath());
    place.executableFolderWritable = FolderIsWritable(place.executableFolder);
    place.xdgConfigHome = PathOf(qEnvironmentVariable("XDG_CONFIG_HOME"));
    place.home = PathOf(qEnvironmentVariable("HOME"));
    return place;
}

}  // namespace kyr
