// Soak lines in plans: parsed with the plan, walked by the runner, results
// kept one per step, end-of-run checks against the device's metrics.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "plan/plan_parser.h"
#include "plan/plan_runner.h"

namespace kyr {
namespace {

// Answers every request with `id` after `micros`, failing the given turns.
class CountingLink : public PlanLink {
  public:
    std::vector<int> failTurns;  // 1-based
    std::int64_t micros = 1500;
    int turns = 0;

    std::string Open() override { return {}; }
    void Close() override {}
    LinkAnswer Exchange(const std::string& framed) override {
        ++turns;
        for (const int t : failTurns) {
            if (t == turns) {
                return LinkAnswer{false, {}, "no answer within 5000 ms", 5'000'000};
            }
        }
        // A login is answered as the device does, with the session it opens.
        const std::string body =
            framed.find("login") != std::string::npos
                ? "<response id=\"G1000\" status=\"ok\"><session sid=\"1-abc\" "
                  "manager-id=\"M-7\"/></response>"
                : "<response id=\"G1002\" status=\"ok\"/>";
        return LinkAnswer{
            true,
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
            {},
            micros};
    }
    void Pause(int) override {}
};

RunInputs Inputs() {
    RunInputs in;
    in.user = "Admin";
    in.host = "127.0.0.1";
    in.port = "8080";
    in.now = [] { return LocalTime{2024, 3, 5, 3, 9, 7, 3}; };
    in.xpath = [](std::string_view, const XPathQuery&, std::chrono::steady_clock::time_point) {
        return XPathFound{true, "", {"ok"}};
    };
    for (int n = 1; n <= 8; ++n) {
        typService& s = in.services[static_cast<std::size_t>(n - 1)];
        const std::string i = std::to_string(n);
        s.InputLineId = "1/" + i + "i";
        s.OutputLineId = "1/" + i + "o";
        s.OutputPgmId = i;
    }
    return in;
}

ParsedPlan Parse(const std::string& text) {
    return ParsePlan(text, ServiceNames{});
}

TEST(SoakPlan, LinesParseIntoSteps) {
    const ParsedPlan plan = Parse(
        "login\nfor 72h\n  repeat 3\n    every 20ms\n    mux 1\n  end\nend\n"
        "expect p99.9 mux < 5ms\nexpect errors < 0.1%\nexpect status ok\n");
    ASSERT_FALSE(plan.error) << plan.error->message;
    ASSERT_EQ(plan.steps.size(), 10u);
    EXPECT_EQ(plan.steps[1].kind, StepKind::For);
    EXPECT_EQ(plan.steps[1].micros, 259'200'000'000);
    EXPECT_EQ(plan.steps[2].count, 3);
    EXPECT_EQ(plan.steps[3].micros, 20'000);
    EXPECT_EQ(plan.steps[7].kind, StepKind::ExpectSoak);
    EXPECT_EQ(plan.steps[7].soak.kind, "mux");
    EXPECT_EQ(plan.steps[8].soak.measure, SoakExpectation::Measure::Errors);
    EXPECT_EQ(plan.steps[9].kind, StepKind::ExpectStatus);
}

TEST(SoakPlan, BadLinesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"login\nrepeat 0\nend\n", 2,
         "repeat takes a count from 1 to 1000000000 (like 'repeat 100')"},
        {"login\nfor ever\nend\n", 2, "for takes a time (like 'for 72h')"},
        {"login\nevery 0ms\nlogout\n", 2, "every takes a time (like 'every 20ms')"},
        {"login\nend now\n", 2, "end takes nothing after it"},
        {"login\nrepeat 2\nlogout\n", 2, "this loop has no 'end'"},
        {"login\nlogout\nend\n", 3, "'end' without a 'repeat' or 'for' to end"},
        {"login\nexpect p99 groom 5ms\n", 2, "write 'expect p99 [KIND] < LIMIT'"},
    };
    for (const Case& c : cases) {
        const ParsedPlan plan = Parse(c.text);
        ASSERT_TRUE(plan.error) << c.text;
        EXPECT_EQ(plan.error->line, c.line) << c.text;
        EXPECT_EQ(plan.error->message, c.message) << c.text;
    }
}

// 1 login + 5 turns of a loop: each step keeps one result and is shown once;
// the end-of-run checks judge the device's metrics.
TEST(SoakPlan, ALoopedStepKeepsOneResultOverAllItsRuns) {
    const ParsedPlan plan = Parse(
        "login\nrepeat 5\n  mux 1\n  expect id G1002\nend\nexpect errors < 50%\n"
        "expect p99 mux < 1ms\n");
    ASSERT_FALSE(plan.error) << plan.error->message;
    CountingLink link;
    int shown = 0;
    RunInputs in = Inputs();
    const DeviceRun run =
        RunPlan(plan.steps, in, link, [&](const PlanStep&, const StepResult&) { ++shown; });
    ASSERT_EQ(run.steps.size(), 7u);
    EXPECT_EQ(link.turns, 6);
    for (const std::size_t i : {0u, 1u, 2u, 3u, 4u, 5u}) {
        EXPECT_EQ(run.steps[i].outcome, StepOutcome::Passed) << i << run.steps[i].reason;
    }
    EXPECT_EQ(run.steps[6].outcome, StepOutcome::Failed);
    EXPECT_EQ(run.steps[6].reason, "p99 of mux is 1.500 ms, not under 1.000 ms");
    EXPECT_EQ(run.metrics.kinds.at("mux").latency.Count(), 5u);
    EXPECT_EQ(run.metrics.kinds.at("login").latency.Count(), 1u);
    // login, then mux and the expectation once each, then the two end checks.
    EXPECT_EQ(shown, 5);
}

TEST(SoakPlan, AFailedTurnIsCountedAndStopsTheRun) {
    const ParsedPlan plan = Parse("login\nrepeat 5\n  mux 1\nend\nlogout\nexpect errors < 0.1%\n");
    ASSERT_FALSE(plan.error) << plan.error->message;
    CountingLink link;
    link.failTurns = {4};  // the third mux
    const DeviceRun run = RunPlan(plan.steps, Inputs(), link, {});
    EXPECT_EQ(link.turns, 4);
    EXPECT_EQ(run.steps[2].outcome, StepOutcome::Failed);
    EXPECT_EQ(run.steps[2].reason, "failed 1 of 3 times; first: no answer within 5000 ms");
    EXPECT_EQ(run.steps[4].outcome, StepOutcome::NotRun);
    EXPECT_EQ(run.steps[4].reason, "not run: the plan stopped at line 3");
    EXPECT_EQ(run.steps[5].outcome, StepOutcome::Failed);
    EXPECT_EQ(run.steps[5].reason, "errors of all exchanges are 25% (1 of 4), not under 0.1%");
    EXPECT_EQ(ExitCodeOf(run), 1);
}

}  // namespace
}  // namespace kyr
