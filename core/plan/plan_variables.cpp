#include "plan/plan_variables.h"

#include <string_view>

namespace kyr {
namespace {

bool SameKind(StepKind a, StepKind b) {
    const auto splice = [](StepKind k) {
        return k == StepKind::SpliceAllIn || k == StepKind::SpliceAllOut;
    };
    return a == b || (splice(a) && splice(b));
}

// The first ${NAME} of `text` whose value would break the line in two.
std::string BreakingVariable(std::string_view text, const Variables& variables) {
    for (std::size_t at = text.find("${"); at != std::string_view::npos;
         at = text.find("${", at + 2)) {
        const std::size_t close = text.find('}', at);
        if (close == std::string_view::npos) {
            break;
        }
        const auto found = variables.find(std::string(text.substr(at + 2, close - at - 2)));
        if (found != variables.end() && found->second.find_first_of("\r\n") != std::string::npos) {
            return found->first;
        }
    }
    return {};
}

ParsedLine Failed(std::string message) {
    return ParsedLine{std::nullopt, std::move(message)};
}

}  // namespace

ParsedLine PlanStepFor(const PlanStep& step, const Variables& variables,
                       const ServiceNames& services) {
    const Expanded expanded = ExpandVariables(step.text, variables, VariableUse::AsIs);
    if (expanded.error) {
        return Failed(*expanded.error);
    }
    if (expanded.text == step.text) {
        return ParsedLine{step, {}};
    }
    if (const std::string name = BreakingVariable(step.text, variables); !name.empty()) {
        return Failed("the value of ${" + name + "} holds a line break (a step is one line)");
    }
    ParsedLine read = ParsePlanLine(expanded.text, step.line, services);
    const std::string as = "'" + expanded.text + "'";
    if (!read.error.empty()) {
        return Failed(read.error + " (the line reads " + as + " with its variables)");
    }
    if (!read.step || !SameKind(read.step->kind, step.kind)) {
        return Failed("the values make " + as + " another kind of step than the plan wrote");
    }
    read.step->text = step.text;
    return read;
}

}  // namespace kyr
