#include "kyr/run_printer.h"

#include "text/visible_bytes.h"

namespace kyr {
namespace {

std::string Milliseconds(std::int64_t micros) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(micros) / 1000.0);
    return text;
}

// One line whatever the plan or the device wrote: line ends and other bytes
// that are not text shown as "\n", "\xNN" (the project's one way).
std::string OneLine(std::string_view bytes) {
    return VisibleBytes(bytes);
}

std::string CountsText(const RunCounts& c) {
    std::string text =
        std::to_string(c.passed) + " passed, " + std::to_string(c.failed) + " failed";
    for (const auto& [count, what] :
         {std::pair{c.interrupted, " interrupted"}, std::pair{c.skipped, " skipped"},
          std::pair{c.notRun, " not run"}}) {
        if (count > 0) {
            text += ", " + std::to_string(count) + what;
        }
    }
    return text;
}

}  // namespace

void RunCounts::Add(const DeviceRun& run, std::size_t planSteps) {
    if (run.unreachable) {
        failed += 1;
        notRun += static_cast<int>(planSteps);
        return;
    }
    for (const StepResult& step : run.steps) {
        passed += step.outcome == StepOutcome::Passed ? 1 : 0;
        failed += step.outcome == StepOutcome::Failed ? 1 : 0;
        notRun += step.outcome == StepOutcome::NotRun ? 1 : 0;
        skipped += step.outcome == StepOutcome::Skipped ? 1 : 0;
        interrupted += step.outcome == StepOutcome::Interrupted ? 1 : 0;
    }
}

void RunCounts::Add(const RunCounts& other) {
    passed += other.passed;
    failed += other.failed;
    notRun += other.notRun;
    skipped += other.skipped;
    interrupted += other.interrupted;
}

void RunPrinter::Line(const std::string& device, const std::string& text) {
    std::string line;
    if (m_labelled && !device.empty()) {
        line += '[';
        line += OneLine(device);
        line += "] ";
    }
    line += text;
    line += '\n';
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_status) {
        std::fputs("\r\x1b[K", m_out);
        m_status = false;
    }
    std::fputs(line.c_str(), m_out);
    std::fflush(m_out);
}

void RunPrinter::Status(const std::string& text) {
    const std::lock_guard<std::mutex> hold(m_lock);
    // Back to the line's start, the text, the rest of the line erased.
    std::fprintf(m_out, "\r%s\x1b[K", text.c_str());
    std::fflush(m_out);
    m_status = !text.empty();
}

void RunPrinter::Note(const std::string& text) {
    if (!m_quiet) {
        Line({}, OneLine(text));
    }
}

void RunPrinter::Step(const std::string& device, const PlanStep& step, const StepResult& result) {
    const bool bad =
        result.outcome == StepOutcome::Failed || result.outcome == StepOutcome::Interrupted;
    if (m_quiet && !bad) {
        return;
    }
    std::string text = "line " + std::to_string(step.line) + ": " + OneLine(step.text) + ": ";
    switch (result.outcome) {
        case StepOutcome::Passed:
            text += "ok (" + Milliseconds(result.micros) + ")";
            break;
        case StepOutcome::Failed:
            text += "FAILED: " + OneLine(result.reason) + " (" + Milliseconds(result.micros) + ")";
            break;
        case StepOutcome::Interrupted:
            text += OneLine(result.reason) + " (" + Milliseconds(result.micros) + ")";
            break;
        case StepOutcome::Skipped:
            text += OneLine(result.reason);
            break;
        case StepOutcome::NotRun:
            text += "not run";
            break;
    }
    Line(device, text);
}

void RunPrinter::Unreachable(const std::string& device, const std::string& reason) {
    Line(device, "FAILED: " + OneLine(reason));
}

void RunPrinter::Stopped(const std::string& device, const std::string& reason,
                         const std::string& cleanup) {
    Line(device, OneLine(reason) + (cleanup.empty() ? "" : ": " + OneLine(cleanup)));
}

void RunPrinter::Summary(const RunCounts& total) {
    const std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& [count, what] :
         {std::pair{total.interrupted, "interrupted"}, std::pair{total.skipped, "skipped"},
          std::pair{total.notRun, "not run"}}) {
        if (count > 0) {
            std::fprintf(m_out, "%d %s\n", count, what);
        }
    }
    std::fprintf(m_out, "%d passed, %d failed\n", total.passed, total.failed);
    std::fflush(m_out);
}

void RunPrinter::DeviceSummary(const std::string& device, const RunCounts& counts) {
    Line(device, CountsText(counts));
}

}  // namespace kyr
