#include "soak/soak_steps.h"

#include <charconv>

#include "soak/soak_expectation.h"
#include "soak/soak_units.h"

namespace kyr {
namespace {

// Repeats a plan may ask for: a billion, past any soak, never an overflow.
constexpr std::int64_t kMostRepeats = 1'000'000'000;

std::string_view TrimmedBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<std::string> ParseSoakStep(std::string_view keyword, std::string_view rest,
                                         PlanStep& step) {
    const std::string_view argument = TrimmedBlanks(rest);
    if (keyword == "repeat") {
        std::int64_t n = 0;
        const auto [end, ec] =
            std::from_chars(argument.data(), argument.data() + argument.size(), n);
        if (argument.empty() || ec != std::errc() || end != argument.data() + argument.size() ||
            n < 1 || n > kMostRepeats) {
            return "repeat takes a count from 1 to " + std::to_string(kMostRepeats) +
                   " (like 'repeat 100')";
        }
        step.kind = StepKind::Repeat;
        step.count = n;
        return std::string();
    }
    if (keyword == "for" || keyword == "every") {
        const auto micros = ParseDurationMicros(argument);
        if (!micros) {
            return std::string(keyword) + " takes a time (like '" +
                   (keyword == "for" ? "for 72h" : "every 20ms") + "')";
        }
        step.kind = keyword == "for" ? StepKind::For : StepKind::Every;
        step.micros = *micros;
        return std::string();
    }
    if (keyword == "end") {
        if (!argument.empty()) {
            return std::string("end takes nothing after it");
        }
        step.kind = StepKind::End;
        return std::string();
    }
    if (keyword == "expect") {
        ParsedSoakExpectation parsed = ParseSoakExpectation(argument);
        if (!parsed.error.empty()) {
            return parsed.error;
        }
        if (!parsed.expectation) {
            return std::nullopt;  // another expectation: the plan parser's own
        }
        step.kind = StepKind::ExpectSoak;
        step.soak = *parsed.expectation;
        return std::string();
    }
    return std::nullopt;
}

namespace {

BlockMark MarkOf(const PlanStep& step) {
    switch (step.kind) {
        case StepKind::Repeat:
            return BlockMark{BlockKind::Repeat, step.count, 0, 0};
        case StepKind::For:
            return BlockMark{BlockKind::For, 0, step.micros, 0};
        case StepKind::Every:
            return BlockMark{BlockKind::Every, 0, step.micros, 0};
        case StepKind::End:
            return BlockMark{BlockKind::End, 0, 0, 0};
        default:
            return BlockMark{};
    }
}

std::vector<BlockMark> MarksOf(const std::vector<PlanStep>& steps) {
    std::vector<BlockMark> marks;
    marks.reserve(steps.size());
    for (const PlanStep& step : steps) {
        marks.push_back(MarkOf(step));
    }
    return marks;
}

}  // namespace

std::vector<BlockMark> SoakMarks(const std::vector<PlanStep>& steps) {
    std::vector<BlockMark> marks = MarksOf(steps);
    MatchBlocks(marks);  // a parsed plan's loops are whole: CheckSoakBlocks saw to it
    return marks;
}

std::optional<SoakBlockError> CheckSoakBlocks(const std::vector<PlanStep>& steps) {
    std::vector<BlockMark> marks = MarksOf(steps);
    if (const auto error = MatchBlocks(marks)) {
        return SoakBlockError{steps[error->index].line, error->message};
    }
    return std::nullopt;
}

bool ShapesTheRun(StepKind kind) {
    return kind == StepKind::Repeat || kind == StepKind::For || kind == StepKind::Every ||
           kind == StepKind::End;
}

std::string RequestKindOf(StepKind kind) {
    switch (kind) {
        case StepKind::Login:
            return "login";
        case StepKind::Logout:
            return "logout";
        case StepKind::Mux:
            return "mux";
        case StepKind::Send:
            return "send";
        default:
            return "groom";
    }
}

bool IsSoakPlan(const std::vector<PlanStep>& steps) {
    for (const PlanStep& step : steps) {
        if (ShapesTheRun(step.kind) || step.kind == StepKind::ExpectSoak) {
            return true;
        }
    }
    return false;
}

}  // namespace kyr
