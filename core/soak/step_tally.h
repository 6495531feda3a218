#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plan/plan_runner.h"

namespace kyr {

// How often a failing step of a loop is printed before it goes quiet: a
// broken device in a day's soak must not print a million lines.
constexpr std::uint64_t kFailuresShown = 10;

// Each plan step's result over all the times a loop ran it: passed when every
// run passed; else failed, with the first failure's reason and answer and how
// many runs failed. Memory is one result a step, however long the run.
class StepTally {
  public:
    explicit StepTally(std::size_t steps) : m_steps(steps) {}

    // Adds one run of step i; true when it should be printed (its first run,
    // or one of its first failures).
    bool Add(std::size_t i, const StepResult& result);
    // A result that replaces the step's (an end-of-run check, a loop line).
    void Set(std::size_t i, StepResult result);
    bool Ran(std::size_t i) const { return m_steps[i].runs > 0; }

    // The results; a step that never ran gets `notRun` as its reason and
    // `outcome` (not run after a link failure, skipped after a stop).
    std::vector<StepResult> Results(const std::string& notRun, StepOutcome outcome) const;

  private:
    struct Tally {
        StepResult result;
        std::uint64_t runs = 0;
        std::uint64_t failures = 0;
    };
    std::vector<Tally> m_steps;
};

// After a device's last step: the loop lines it reached pass (a loop line
// itself never fails), and each end-of-run expectation is checked against the
// device's metrics and shown.
void FinishSoakSteps(const std::vector<PlanStep>& steps, const RunMetrics& metrics, int stoppedAt,
                     StepTally& tally, const StepObserver& observer);

}  // namespace kyr
