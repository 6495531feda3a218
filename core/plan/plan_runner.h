#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/service_table.h"
#include "link/session_values.h"
#include "metrics/run_metrics.h"
#include "plan/plan_link.h"
#include "plan/plan_step.h"
#include "requests/time_stamp.h"

namespace kyr {

// What an XPath query found in an answer's body: the values of every node it
// names, in document order, or why the body could not be read.
struct XPathFound {
    bool wellFormed = true;
    std::string error;
    std::vector<std::string> values;
};

// Reads the body until `deadline` at most: past it, the body counts as
// unreadable (wellFormed false, error saying so), so --timeout bounds a step
// whatever an answer holds.
using XPathEvaluator = std::function<XPathFound(std::string_view body, const XPathQuery&,
                                                std::chrono::steady_clock::time_point deadline)>;

// Everything a run needs besides the plan and the link.
struct RunInputs {
    ServiceTable services;
    std::int16_t firmware = 5;
    std::string user;
    std::string password;
    std::string host;  // the Host line's texts, as the console's IP and port boxes hold them
    std::string port;
    std::map<std::string, std::string> bodies;  // send steps' files
    std::function<LocalTime()> now;
    XPathEvaluator xpath;
    int timeoutMs = 5000;  // a step's time for reading an answer's XML (the link has its own)
    // Why the run must stop ("interrupted by SIGINT"), or empty to go on.
    // Asked between steps and during waits; empty when not given.
    std::function<std::string()> stopRequest;
    // Soak runs: the whole plan again until this long has passed (0: once),
    // every request not paced by "every" paced at this period (0: as fast as
    // answered), and the fleet's metrics recorded as they happen (may be null).
    std::int64_t durationMicros = 0;
    std::int64_t ratePeriodMicros = 0;
    SharedMetrics* live = nullptr;
};

// Skipped: left out on purpose (no session after a refused login, or a
// stop was asked for); NotRun: the link failed before it; Interrupted: the
// step under way when a stop was asked for.
enum class StepOutcome { Passed, Failed, NotRun, Skipped, Interrupted };

struct StepResult {
    StepOutcome outcome = StepOutcome::NotRun;
    std::string reason;       // why it failed or was not run
    std::string answerStart;  // the answer's first bytes as received, when one is involved
    std::int64_t micros = 0;  // the step's own time
};

struct DeviceRun {
    std::vector<StepResult> steps;  // one per plan step, over all the times a loop ran it
    RunMetrics metrics;             // every exchange's latency, by request kind
    bool unreachable = false;       // the first connection failed: nothing ran
    std::string unreachableReason;
    std::string stopped;  // why the run stopped early ("interrupted by SIGINT"); empty if not
    std::string cleanup;  // what was done after the stop ("the session was logged out")
};

// Called after each step, as it finishes, for live output.
using StepObserver = std::function<void(const PlanStep&, const StepResult&)>;

// Runs the plan on one device: connects, then takes the steps in order (loops
// and rates as core/soak/soak_cursor.h walks them, end-of-run expectations
// checked against the device's metrics after the last step). An
// expectation that fails lets the plan go on; a link that fails (timeout,
// closed, no answer, not HTTP) stops the plan and leaves later steps not run.
// A login the device refuses fails, and the steps that need its session are
// skipped until a login succeeds. When inputs.stopRequest says stop, the step
// under way ends (an exchange within its timeout, a wait at once) and is
// reported interrupted, later steps are skipped, and an open session is
// logged out before the connection closes.
DeviceRun RunPlan(const std::vector<PlanStep>& steps, const RunInputs& inputs, PlanLink& link,
                  const StepObserver& observer);

// 0 every step passed, 1 a step failed (or was skipped or interrupted), 2 the
// device could not be reached.
int ExitCodeOf(const DeviceRun& run);

}  // namespace kyr
