#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plan/plan_parser.h"

namespace kyr {

// The request bodies the plan's send steps name, read before anything is sent,
// keyed by the path as the plan writes it.
struct PlanFiles {
    std::map<std::string, std::string> bodies;
    std::optional<PlanError> error;  // the first file that cannot be read
};

// Relative paths count from `planFolder`, the folder of the plan file.
PlanFiles LoadPlanFiles(const std::vector<PlanStep>& steps,
                        const std::filesystem::path& planFolder);

// The whole file, or nothing with the reason in `error`.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string& error);

}  // namespace kyr
