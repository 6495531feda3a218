#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "config/ini_file.h"
#include "config/service_count.h"

namespace kyr {

// One configured service: where its program comes in, where it goes out, and
// an optional mirror input used as a redundant feed.
struct typService {
    std::string ServiceName;
    std::string InputLineId;
    std::string InputMuxId;
    std::string InputPgmId;
    std::string OutputLineId;
    std::string OutputMuxId;
    std::string OutputPgmId;
    bool MirrorEnable = false;
    std::string MirrorInputLineId;
    std::string MirrorInputMuxId;
    std::string MirrorInputPgmId;
};

// Index n - 1 holds service n, stored in section "Service_n" of TestApp.ini.
using ServiceTable = std::array<typService, kServiceCount>;

// Reads all eight services from the settings file in one go. A missing file,
// section or key gives that key's default; values lose their leading and
// trailing spaces (tabs stay); "Mirror_Enable" is on when its number is 1.
ServiceTable LoadServices(const std::filesystem::path& iniPath);

// Writes the eleven keys of all eight services on top of the existing file,
// keeping everything else in it, and replaces the file in one step. Fails
// (with the reason) rather than losing the old file.
WriteResult SaveServices(const std::filesystem::path& iniPath, const ServiceTable& table);

// TestApp.ini in the folder that holds the executable, not the working folder.
std::filesystem::path SettingsFilePath(const std::filesystem::path& executableFolder);

}  // namespace kyr
