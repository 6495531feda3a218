#include "plan/plan_variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

ServiceNames Names() {
    return {"News", "Sport", "Service 3", "Film", "Service_5", "Kids", "Music", "Weather"};
}

const Variables kValues = {
    {"IN", "1"},       {"OUT", "Sport"},   {"DIR", "all-out"}, {"ROWS", "1>2 3>4"},
    {"MS", "250"},     {"N", "3"},         {"RATE", "20ms"},   {"LIMIT", "50"},
    {"BUTTON", "2"},   {"TEXT", "on air"}, {"SOON", "soon"},   {"BROKEN", "5\nlogout"},
    {"RETURN", "2\r"}, {"EMPTY", ""},      {"TIME", "2h"},     {"STEP", "logout"},
};

// The step of a plan line (line 2, after a login; a loop or a rate gets a
// step to pace and an end) as a device with kValues runs it.
ParsedLine StepOf(const std::string& line) {
    const bool loop = line.rfind("repeat ", 0) == 0 || line.rfind("for ", 0) == 0;
    const std::string text = "login\n" + line + "\nlogout\n" + (loop ? "end\n" : "");
    const ParsedPlan plan = ParsePlan(text, Names(), VariableLines::Deferred);
    EXPECT_TRUE(plan.Ok()) << line << ": " << (plan.error ? plan.error->message : "");
    if (!plan.Ok() || plan.steps.size() < 3) {
        return ParsedLine{std::nullopt, "the plan did not read"};
    }
    return PlanStepFor(plan.steps[1], kValues, Names());
}

TEST(PlanVariables, ValuesWorkInEveryArgument) {
    struct Case {
        std::string line;
        StepKind kind;
        std::vector<SpliceRow> rows;
        int number;
        std::int64_t count;
        std::int64_t micros;
        std::string argument;
    };
    const std::vector<Case> cases = {
        {"splice all-in ${IN}>${OUT}", StepKind::SpliceAllIn, {{1, 2}}, 0, 0, 0, ""},
        {"splice ${DIR} ${IN}>${OUT}", StepKind::SpliceAllOut, {{1, 2}}, 0, 0, 0, ""},
        {"splice all-in ${ROWS}", StepKind::SpliceAllIn, {{1, 2}, {3, 4}}, 0, 0, 0, ""},
        {"wait ${MS}ms", StepKind::Wait, {}, 250, 0, 0, ""},
        {"wait ${MS}", StepKind::Wait, {}, 250, 0, 0, ""},
        {"mux ${BUTTON}", StepKind::Mux, {}, 2, 0, 0, ""},
        {"pieces ${N}", StepKind::Pieces, {}, 3, 0, 0, ""},
        {"expect within ${MS}ms", StepKind::ExpectWithin, {}, 250, 0, 0, ""},
        {"repeat ${N}", StepKind::Repeat, {}, 0, 3, 0, ""},
        {"every ${RATE}", StepKind::Every, {}, 0, 0, 20'000, ""},
        {"for ${TIME}", StepKind::For, {}, 0, 0, 7'200'000'000, ""},
        {"expect contains ${TEXT}", StepKind::ExpectContains, {}, 0, 0, 0, "on air"},
        {"expect contains \"${TEXT} \"", StepKind::ExpectContains, {}, 0, 0, 0, "on air "},
        {"expect contains $${TEXT}", StepKind::ExpectContains, {}, 0, 0, 0, "${TEXT}"},
        {"send body-${N}.xml", StepKind::Send, {}, 0, 0, 0, "body-3.xml"},
    };
    for (const Case& c : cases) {
        const ParsedLine read = StepOf(c.line);
        ASSERT_TRUE(read.step) << c.line << ": " << read.error;
        const PlanStep& step = *read.step;
        EXPECT_EQ(step.kind, c.kind) << c.line;
        ASSERT_EQ(step.rows.size(), c.rows.size()) << c.line;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(step.rows[i].source, c.rows[i].source) << c.line;
            EXPECT_EQ(step.rows[i].dest, c.rows[i].dest) << c.line;
        }
        EXPECT_EQ(step.number, c.number) << c.line;
        EXPECT_EQ(step.count, c.count) << c.line;
        EXPECT_EQ(step.micros, c.micros) << c.line;
        EXPECT_EQ(step.argument, c.argument) << c.line;
        EXPECT_EQ(step.text, c.line) << "reports keep the line as written";
        EXPECT_EQ(step.line, 2) << c.line;
    }
}

TEST(PlanVariables, PercentileLimitFromAVariable) {
    const ParsedLine read = StepOf("expect p99 groom < ${LIMIT}ms");
    ASSERT_TRUE(read.step) << read.error;
    EXPECT_EQ(read.step->kind, StepKind::ExpectSoak);
    EXPECT_EQ(read.step->soak.percentile, "p99");
    EXPECT_EQ(read.step->soak.kind, "groom");
    EXPECT_EQ(read.step->soak.limitMicros, 50'000);
}

TEST(PlanVariables, BadValuesAreErrorsNamingTheVariable) {
    struct Case {
        std::string line;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"wait ${NOPE}ms", "unknown variable ${NOPE}"},
        {"splice all-in ${IN}>${DEST}", "unknown variable ${DEST}"},
        {"wait ${BROKEN}", "the value of ${BROKEN} holds a line break (a step is one line)"},
        {"repeat ${RETURN}", "the value of ${RETURN} holds a line break (a step is one line)"},
        {"wait ${SOON}",
         "wait takes milliseconds from 0 to 3600000 (like 'wait 500'), not 'soon' (the line "
         "reads 'wait soon' with its variables)"},
        {"mux ${ROWS}",
         "mux takes a button 1, 2, 3 or 4, not '1>2' (the line reads 'mux 1>2 3>4' with its "
         "variables)"},
        {"repeat ${EMPTY}",
         "repeat takes a count from 1 to 1000000000 (like 'repeat 100') (the line reads "
         "'repeat ' with its variables)"},
    };
    for (const Case& c : cases) {
        const ParsedLine read = StepOf(c.line);
        EXPECT_FALSE(read.step) << c.line;
        EXPECT_EQ(read.error, c.error) << c.line;
    }
}

TEST(PlanVariables, AVariableNeverChoosesTheStep) {
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"login\n${STEP}\n", 2,
         "a variable cannot choose the step ('${STEP}'): write the step's name out"},
        {"login\nexpect ${WHAT} 5ms\n", 2,
         "a variable cannot choose the step ('${WHAT}'): write the step's name out"},
        {"login\nfly ${MS}\n", 2,
         "unknown step 'fly' (steps: login, logout, splice, mux, send, expect, wait, pieces, "
         "connect, close)"},
        {"login\nend ${N}\n", 2, "'end' without a 'repeat' or 'for' to end"},
    };
    for (const Case& c : cases) {
        const ParsedPlan plan = ParsePlan(c.text, Names(), VariableLines::Deferred);
        ASSERT_FALSE(plan.Ok()) << c.text;
        EXPECT_EQ(plan.error->line, c.line) << c.text;
        EXPECT_EQ(plan.error->message, c.message) << c.text;
    }
}

TEST(PlanVariables, LoopsWithVariablesPairUpBeforeTheValuesAreKnown) {
    const std::string text = "repeat ${N}\nevery ${RATE}\nlogin\nend\n";
    const ParsedPlan deferred = ParsePlan(text, Names(), VariableLines::Deferred);
    ASSERT_TRUE(deferred.Ok()) << deferred.error->message;
    ASSERT_EQ(deferred.steps.size(), 4u);
    EXPECT_EQ(deferred.steps[0].kind, StepKind::Repeat);
    EXPECT_EQ(deferred.steps[1].kind, StepKind::Every);
    // Read as written, the same lines are errors: the numbers are no numbers.
    const ParsedPlan asWritten = ParsePlan(text, Names());
    ASSERT_EQ(asWritten.errors.size(), 2u);
    EXPECT_EQ(asWritten.errors[0].line, 1);
    EXPECT_EQ(asWritten.errors[1].line, 2);
}

}  // namespace
}  // namespace kyr
