#include "plan/plan_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kyr {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string& error) {
    std::error_code code;
    if (std::filesystem::is_directory(path, code)) {
        error = "is a folder";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "could not be read";
        return std::nullopt;
    }
    return bytes;
}

PlanFiles LoadPlanFiles(const std::vector<PlanStep>& steps,
                        const std::filesystem::path& planFolder) {
    PlanFiles files;
    for (const PlanStep& step : steps) {
        if (step.kind != StepKind::Send || files.bodies.count(step.argument) != 0) {
            continue;
        }
        std::string error;
        const std::filesystem::path path = planFolder / std::filesystem::path(step.argument);
        auto body = ReadWholeFile(path, error);
        if (!body) {
            files.error = PlanError{step.line, "cannot read " + path.string() + ": " + error};
            return files;
        }
        files.bodies.emplace(step.argument, std::move(*body));
    }
    return files;
}

}  // namespace kyr
