#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "plan/plan_runner.h"

namespace kyr {

// How the steps of a run (or of one device's part) came out.
struct RunCounts {
    int passed = 0;
    int failed = 0;
    int notRun = 0;
    int skipped = 0;
    int interrupted = 0;

    void Add(const DeviceRun& run, std::size_t planSteps);
    void Add(const RunCounts& other);
};

// The lines `kyr run` prints while devices run side by side: one per step as
// it finishes, labelled by device when there are several, whole lines only.
class RunPrinter {
  public:
    RunPrinter(bool labelled, bool quiet, std::FILE* out)
        : m_labelled(labelled), m_quiet(quiet), m_out(out) {}

    // A line before the steps ("plan ...: 14 steps, settings ..."); none when quiet.
    void Note(const std::string& text);
    void Step(const std::string& device, const PlanStep& step, const StepResult& result);
    void Unreachable(const std::string& device, const std::string& reason);
    // Why a device's run ended early, and what was done then.
    void Stopped(const std::string& device, const std::string& reason, const std::string& cleanup);
    // The steps skipped, not run and interrupted, then "N passed, M failed".
    void Summary(const RunCounts& total);
    // With several devices, one line per device after the total:
    // "[rx-1] 13 passed, 1 failed" (and what was skipped, not run, interrupted).
    void DeviceSummary(const std::string& device, const RunCounts& counts);

    // A terminal's status line, rewritten in place (empty: cleared); the next
    // whole line clears it first, so the two never share a line.
    void Status(const std::string& text);

  private:
    void Line(const std::string& device, const std::string& text);

    bool m_labelled;
    bool m_quiet;
    std::FILE* m_out;
    std::mutex m_lock;
    bool m_status = false;  // a status line is on the screen
};

}  // namespace kyr
