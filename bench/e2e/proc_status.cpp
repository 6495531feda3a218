#include "e2e/proc_status.h"

#include <fstream>
#include <string>

namespace kyr::bench {
namespace {

std::int64_t StatusFieldKb(const std::string& statusPath, std::string_view field) {
    std::ifstream status(statusPath);
    std::string line;
    while (std::getline(status, line)) {
        if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 &&
            line[field.size()] == ':') {
            return std::stoll(line.substr(field.size() + 1));
        }
    }
    return -1;
}

}  // namespace

std::int64_t ProcStatusKb(std::string_view field) {
    return StatusFieldKb("/proc/self/status", field);
}

std::int64_t ProcStatusKb(std::string_view field, std::int64_t pid) {
    return StatusFieldKb("/proc/" + std::to_string(pid) + "/status", field);
}

}  // namespace kyr::bench
