#pragma once

#include <array>
#include <cstddef>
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
    std::vector<PlanStep> steps;     // the good lines' steps; incomplete when there are errors
    std::vector<PlanError> errors;   // every bad line, in line order (at most kMostPlanErrors + 1)
    std::optional<PlanError> error;  // the first of them, for callers that report one
    bool Ok() const { return errors.empty(); }
};

// Errors listed at most; one more line then says how many were left out.
inline constexpr std::size_t kMostPlanErrors = 100;

// The services' names as splice rows may name them (index n - 1: service n).
using ServiceNames = std::array<std::string, kServiceCount>;

// How ParsePlan takes a line that names a ${NAME} variable.
enum class VariableLines {
    AsWritten,  // read as it stands, "${NAME}" and all
    Deferred,   // read once the device's values are known (PlanStepFor)
};

// Reads a plan: one step a line, '#' starting a comment line, blank lines
// ignored, "\n" or "\r\n" line ends, a UTF-8 byte-order mark at the start
// ignored (editors on Windows write one). Reads on after a bad line, so that
// every error is listed at once. Any bytes give a result; nothing throws.
// With VariableLines::Deferred, a line that reads well only once its
// variables are put in ("wait ${MS}ms") keeps its kind and its text; its
// arguments are read by PlanStepFor. The step's kind itself (the first word,
// and the second of an expect) is never a variable's.
ParsedPlan ParsePlan(std::string_view text, const ServiceNames& services,
                     VariableLines variables = VariableLines::AsWritten);

// One line of a plan as ParsePlan reads it: a step, nothing (a blank or a
// comment line), or the error.
struct ParsedLine {
    std::optional<PlanStep> step;
    std::string error;
};
ParsedLine ParsePlanLine(std::string_view line, int number, const ServiceNames& services);

}  // namespace kyr
