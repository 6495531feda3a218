#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/plan_parser.h"

namespace kyr {

// The request bodies the plan's send steps name, read before anything is sent,
// keyed by the path as the plan writes it.
struct PlanFiles {
    std::map<std::string, std::string> bodies;
    std::vector<PlanError> errors;  // every file that cannot be read, at its first step
};

// The largest request body a send step takes unless told otherwise.
inline constexpr std::size_t kDefaultMaxRequestBytes = 16 * 1024 * 1024;

// Relative paths count from `planFolder`, the folder of the plan file. A body
// must be a regular file (a FIFO or a device could block or never end) of at
// most maxBytes; `raiseHint` ends the message of one that is larger, naming
// what raises the limit.
PlanFiles LoadPlanFiles(const std::vector<PlanStep>& steps, const std::filesystem::path& planFolder,
                        std::size_t maxBytes = kDefaultMaxRequestBytes,
                        std::string_view raiseHint = {});

// Which files ReadBoundedFile takes.
enum class FileKinds {
    RegularOnly,  // refuses FIFOs, devices, sockets and folders without opening them for long
    Streams,      // also reads a FIFO or a pipe (a plan given as <(...)), still bounded
};

// The whole file if it holds at most maxBytes, or nothing with the reason in
// `error` ("is a folder", "is over the limit of N bytes", the system's reason).
std::optional<std::string> ReadBoundedFile(const std::filesystem::path& path, std::size_t maxBytes,
                                           FileKinds kinds, std::string& error);

}  // namespace kyr
