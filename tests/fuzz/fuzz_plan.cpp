// The plan parser: any bytes give either steps or one error naming a line of
// the plan, never a crash. What it accepts is well formed (lines rising,
// numbers in range, no expectation before a request), an error at line L
// leaves the lines before it a good plan on their own, and each step read
// back from its own text alone comes out the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "plan/plan_parser.h"
#include "soak/soak_steps.h"

namespace {

const kyr::ServiceNames kNames = {"News",      "Sport", "Service 3", "Film",
                                  "Service_5", "Kids",  "Music",     "Weather"};

bool IsExpectation(kyr::StepKind kind) {
    return kind >= kyr::StepKind::ExpectId && kind <= kyr::StepKind::ExpectWithin;
}

bool SameStep(const kyr::PlanStep& a, const kyr::PlanStep& b) {
    if (a.kind != b.kind || a.text != b.text || a.number != b.number || a.argument != b.argument ||
        a.rows.size() != b.rows.size() || a.xpath.elements != b.xpath.elements ||
        a.xpath.attribute != b.xpath.attribute || a.xpath.compare != b.xpath.compare ||
        a.xpath.value != b.xpath.value) {
        return false;
    }
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        if (a.rows[i].source != b.rows[i].source || a.rows[i].dest != b.rows[i].dest) {
            return false;
        }
    }
    return true;
}

// Lines as the parser counts them: pieces ended by '\n', a last one without.
int LineCount(std::string_view text) {
    int lines = 0;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The text of lines 1 .. count, with their line ends.
std::string_view FirstLines(std::string_view text, int count) {
    std::size_t end = 0;
    for (int i = 0; i < count; ++i) {
        end = text.find('\n', end) + 1;
    }
    return text.substr(0, end);
}

void CheckStep(const kyr::PlanStep& step) {
    FUZZ_CHECK(!step.text.empty());
    FUZZ_CHECK(step.text.front() != ' ' && step.text.front() != '\t' && step.text.front() != '#');
    switch (step.kind) {
        case kyr::StepKind::SpliceAllIn:
        case kyr::StepKind::SpliceAllOut:
            FUZZ_CHECK(!step.rows.empty() && step.rows.size() <= 8);
            for (const kyr::SpliceRow& row : step.rows) {
                FUZZ_CHECK(row.source >= 1 && row.source <= 8);
                FUZZ_CHECK(row.dest >= 1 && row.dest <= 8);
            }
            break;
        case kyr::StepKind::Mux:
            FUZZ_CHECK(step.number >= 1 && step.number <= 4);
            break;
        case kyr::StepKind::Wait:
            FUZZ_CHECK(step.number >= 0 && step.number <= 3'600'000);
            break;
        case kyr::StepKind::ExpectWithin:
            FUZZ_CHECK(step.number >= 1 && step.number <= 3'600'000);
            break;
        case kyr::StepKind::Send:
        case kyr::StepKind::ExpectContains:
        case kyr::StepKind::ExpectLacks:
        case kyr::StepKind::ExpectId:
        case kyr::StepKind::ExpectStatus:
            FUZZ_CHECK(!step.argument.empty());
            break;
        case kyr::StepKind::ExpectXPath:
            FUZZ_CHECK(!step.xpath.elements.empty());
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kyr::ParsedPlan plan = kyr::ParsePlan(text, kNames);
    const int lines = LineCount(text);

    if (plan.error) {
        FUZZ_CHECK(!plan.error->message.empty());
        FUZZ_CHECK(plan.error->line >= 1 && plan.error->line <= std::max(lines, 1));
        if (plan.error->message != "the plan has no steps") {
            // The lines before the bad one stand on their own.
            const kyr::ParsedPlan before =
                kyr::ParsePlan(FirstLines(text, plan.error->line - 1), kNames);
            // Later good lines are read too (every bad line is listed); the
            // steps before the first bad line are the same as on their own.
            const auto earlier = static_cast<std::size_t>(
                std::count_if(plan.steps.begin(), plan.steps.end(),
                              [&](const kyr::PlanStep& s) { return s.line < plan.error->line; }));
            FUZZ_CHECK(before.steps.size() == earlier);
            // On their own they may lack a loop's end or start: pairing
            // loops waits for a plan whose every line was read.
            const auto blocks = kyr::CheckSoakBlocks(before.steps);
            FUZZ_CHECK(!before.error || before.error->message == "the plan has no steps" ||
                       (blocks && blocks->message == before.error->message));
        }
        return 0;
    }

    FUZZ_CHECK(!plan.steps.empty());
    int previous = 0;
    bool sent = false;
    for (const kyr::PlanStep& step : plan.steps) {
        FUZZ_CHECK(step.line > previous && step.line <= lines);
        previous = step.line;
        CheckStep(step);
        FUZZ_CHECK(!IsExpectation(step.kind) || sent);
        sent = sent || kyr::StepSends(step.kind);

        // A step's own text, alone (after a login when it is an expectation).
        // Loop lines pair with others, so they do not stand alone.
        if (step.kind == kyr::StepKind::Repeat || step.kind == kyr::StepKind::For ||
            step.kind == kyr::StepKind::Every || step.kind == kyr::StepKind::End) {
            continue;
        }
        const std::string alone = IsExpectation(step.kind) ? "login\n" + step.text : step.text;
        const kyr::ParsedPlan again = kyr::ParsePlan(alone, kNames);
        FUZZ_CHECK(!again.error);
        FUZZ_CHECK(again.steps.size() == (IsExpectation(step.kind) ? 2u : 1u));
        FUZZ_CHECK(SameStep(again.steps.back(), step));
    }
    return 0;
}
