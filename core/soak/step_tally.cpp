#include "soak/step_tally.h"

#include "soak/soak_expectation.h"
#include "soak/soak_steps.h"

namespace kyr {

bool StepTally::Add(std::size_t i, const StepResult& result) {
    Tally& t = m_steps[i];
    ++t.runs;
    const bool failed = result.outcome != StepOutcome::Passed;
    if (t.runs == 1) {
        t.result = result;
    } else {
        t.result.micros += result.micros;
        if (failed && t.failures == 0) {
            const std::int64_t micros = t.result.micros;
            t.result = result;
            t.result.micros = micros;
        }
    }
    t.failures += failed ? 1 : 0;
    return t.runs == 1 || (failed && t.failures <= kFailuresShown);
}

void StepTally::Set(std::size_t i, StepResult result) {
    m_steps[i].result = std::move(result);
    m_steps[i].runs = m_steps[i].runs == 0 ? 1 : m_steps[i].runs;
}

std::vector<StepResult> StepTally::Results(const std::string& notRun, StepOutcome outcome) const {
    std::vector<StepResult> results;
    results.reserve(m_steps.size());
    for (const Tally& t : m_steps) {
        StepResult r = t.result;
        if (t.runs == 0) {
            r = StepResult{};
            r.outcome = outcome;
            r.reason = notRun;
        } else if (t.runs > 1 && t.failures > 0) {
            r.reason = "failed " + std::to_string(t.failures) + " of " + std::to_string(t.runs) +
                       " times; first: " + r.reason;
        }
        results.push_back(std::move(r));
    }
    return results;
}

void FinishSoakSteps(const std::vector<PlanStep>& steps, const RunMetrics& metrics, int stoppedAt,
                     StepTally& tally, const StepObserver& observer) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const PlanStep& step = steps[i];
        if (ShapesTheRun(step.kind) && (stoppedAt == 0 || step.line < stoppedAt)) {
            StepResult reached;
            reached.outcome = StepOutcome::Passed;
            tally.Set(i, reached);
        } else if (step.kind == StepKind::ExpectSoak) {
            const SoakVerdict verdict = CheckSoakExpectation(step.soak, metrics);
            StepResult result;
            result.outcome = verdict.passed ? StepOutcome::Passed : StepOutcome::Failed;
            result.reason = verdict.reason;
            tally.Set(i, result);
            if (observer) {
                observer(step, result);
            }
        }
    }
}

}  // namespace kyr
