#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "plan/plan_runner.h"

namespace kyr {

// The lines `kyr run` prints while devices run side by side: one per step as
// it finishes, labelled by device when there are several, whole lines only.
class RunPrinter {
  public:
    RunPrinter(bool labelled, bool quiet, std::FILE* out)
        : m_labelled(labelled), m_quiet(quiet), m_out(out) {}

    void Step(const std::string& device, const PlanStep& step, const StepResult& result);
    void Unreachable(const std::string& device, const std::string& reason);
    // "N passed, M failed" alone on the last line, after the steps not run.
    void Summary(int passed, int failed, int notRun);

  private:
    void Line(const std::string& device, const std::string& text);

    bool m_labelled;
    bool m_quiet;
    std::FILE* m_out;
    std::mutex m_lock;
};

}  // namespace kyr
