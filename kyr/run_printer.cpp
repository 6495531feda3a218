#include "kyr/run_printer.h"

#include "link/rx_text.h"

namespace kyr {
namespace {

std::string Milliseconds(std::int64_t micros) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(micros) / 1000.0);
    return text;
}

// One line whatever the plan or the device wrote: line ends become spaces.
std::string OneLine(std::string_view bytes) {
    std::string text = DisplayTextForBytes(bytes);
    for (char& c : text) {
        c = c == '\n' || c == '\r' ? ' ' : c;
    }
    return text;
}

}  // namespace

void RunPrinter::Line(const std::string& device, const std::string& text) {
    std::string line;
    if (m_labelled) {
        line += '[';
        line += OneLine(device);
        line += "] ";
    }
    line += text;
    line += '\n';
    const std::lock_guard<std::mutex> hold(m_lock);
    std::fputs(line.c_str(), m_out);
    std::fflush(m_out);
}

void RunPrinter::Step(const std::string& device, const PlanStep& step, const StepResult& result) {
    if (m_quiet && result.outcome != StepOutcome::Failed) {
        return;
    }
    std::string text = "line " + std::to_string(step.line) + ": " + OneLine(step.text) + ": ";
    switch (result.outcome) {
        case StepOutcome::Passed:
            text += "ok (" + Milliseconds(result.micros) + ")";
            break;
        case StepOutcome::Failed:
            text += "FAIL: " + OneLine(result.reason) + " (" + Milliseconds(result.micros) + ")";
            break;
        case StepOutcome::NotRun:
            text += "not run";
            break;
    }
    Line(device, text);
}

void RunPrinter::Unreachable(const std::string& device, const std::string& reason) {
    Line(device, "FAIL: " + OneLine(reason));
}

void RunPrinter::Summary(int passed, int failed, int notRun) {
    const std::lock_guard<std::mutex> hold(m_lock);
    if (notRun > 0) {
        std::fprintf(m_out, "%d not run\n", notRun);
    }
    std::fprintf(m_out, "%d passed, %d failed\n", passed, failed);
    std::fflush(m_out);
}

}  // namespace kyr
