#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/plan_step.h"
#include "soak/soak_cursor.h"

namespace kyr {

// For the plan parser: "repeat N", "for 72h", "every 20ms", "end", and the
// end-of-run expectations "expect p99 groom < 5ms", "expect errors < 0.1%".
// Nothing when the line is none of them; else the error, empty when `step`
// now holds the line.
std::optional<std::string> ParseSoakStep(std::string_view keyword, std::string_view rest,
                                         PlanStep& step);

// The loops of a parsed plan paired; the first line at fault otherwise.
struct SoakBlockError {
    int line = 0;
    std::string message;
};
std::optional<SoakBlockError> CheckSoakBlocks(const std::vector<PlanStep>& steps);

// The plan's steps as the soak cursor walks them.
std::vector<BlockMark> SoakMarks(const std::vector<PlanStep>& steps);

// Whether a step only shapes the run (a loop's start or end, a rate).
bool ShapesTheRun(StepKind kind);

// The request kind a sending step's latencies are counted under: "login",
// "logout", "groom" (the splice sweeps), "mux" or "send".
std::string RequestKindOf(StepKind kind);

// Whether the plan runs longer than once through (a loop, a rate, an
// end-of-run expectation): then the run prints the per-kind summary.
bool IsSoakPlan(const std::vector<PlanStep>& steps);

}  // namespace kyr
