#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/service_count.h"
#include "plan/plan_step.h"

namespace kyr {

struct PlanError {
    int line = 0;  // 1-based line of the plan
    std::string message;
};

struct ParsedPlan {
    std::vector<PlanStep> steps;
    std::optional<PlanError> error;  // the first error; steps are then incomplete
};

// The services' names as splice rows may name them (index n - 1: service n).
using ServiceNames = std::array<std::string, kServiceCount>;

// Reads a plan: one step a line, '#' starting a comment line, blank lines
// ignored, "\n" or "\r\n" line ends. Stops at the first bad line. Any bytes
// give a result; nothing throws.
ParsedPlan ParsePlan(std::string_view text, const ServiceNames& services);

}  // namespace kyr
