#include "plan/plan_runner.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "expected_requests.h"
#include "plan/plan_parser.h"

namespace kyr {
namespace {

const LocalTime kClock{2024, 3, 5, 3, 9, 7, 3};  // Tue Mar 05 09:07:03 EDT 2024

// A device that answers from a script and keeps what it was sent.
class ScriptedLink : public PlanLink {
  public:
    std::string openFailure;
    std::deque<LinkAnswer> answers;
    std::vector<std::string> sent;
    int opens = 0;
    int closes = 0;

    std::string Open() override {
        ++opens;
        return openFailure;
    }
    void Close() override { ++closes; }
    LinkAnswer Exchange(const std::string& framed) override {
        sent.push_back(framed);
        if (answers.empty()) {
            return LinkAnswer{false, {}, "no answer within 5000 ms", 0};
        }
        LinkAnswer next = answers.front();
        answers.pop_front();
        return next;
    }
    void Pause(int) override {}
};

std::string Answer(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
}

LinkAnswer Ok(const std::string& id, const std::string& rest = "status=\"ok\">\r\n",
              std::int64_t micros = 1000) {
    return LinkAnswer{true,
                      Answer("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"" + id +
                             "\" " + rest + "</response>\r\n"),
                      {},
                      micros};
}

const std::string kLoginAnswerRest =
    "status=\"ok\">\r\n  <session sid=\"1-abc\" manager-id=\"M-7\" />\r\n";

// Finds nothing but what a test puts in `values`: the runner's part is
// choosing which value to judge, not reading XML.
// The response's reason attribute is asked for apart, by name.
struct FixedXPath {
    std::vector<std::string> values;
    bool wellFormed = true;
    std::string reason;
    XPathFound operator()(std::string_view, const XPathQuery& query,
                          std::chrono::steady_clock::time_point) const {
        if (query.attribute == "reason") {
            return XPathFound{
                true, "",
                reason.empty() ? std::vector<std::string>{} : std::vector<std::string>{reason}};
        }
        return XPathFound{wellFormed, wellFormed ? "" : "bad tag", values};
    }
};

RunInputs Inputs(XPathEvaluator xpath = FixedXPath{{"ok"}, true, {}}) {
    RunInputs in;
    in.user = "Admin";
    in.password = "pw";
    in.host = "127.0.0.1";
    in.port = "8080";
    in.now = [] { return kClock; };
    in.xpath = std::move(xpath);
    for (int n = 1; n <= 8; ++n) {
        typService& s = in.services[static_cast<std::size_t>(n - 1)];
        const std::string i = std::to_string(n);
        s = typService{"S" + i, "1/" + i + "i", "000C", "102",  "1/" + i + "o", "0008",
                       i,       false,          "1/2i", "000C", "102"};
    }
    return in;
}

std::vector<PlanStep> Plan(const std::string& text) {
    ParsedPlan plan = ParsePlan(text, ServiceNames{});
    EXPECT_TRUE(plan.Ok()) << plan.errors[0].message;
    return plan.steps;
}

DeviceRun RunText(const std::string& text, ScriptedLink& link, const RunInputs& in = Inputs()) {
    return RunPlan(Plan(text), in, link, nullptr);
}

TEST(PlanRunner, LoginGoesOutFramedAsTheConsoleWritesIt) {
    ScriptedLink link;
    link.answers = {Ok("G1000", kLoginAnswerRest)};
    const DeviceRun run = RunText("login\n", link);
    ASSERT_EQ(link.sent.size(), 1u);
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<request id=\"G1000\" origin=\"gui\" destination=\"device\" command=\"add\""
        " category=\"login\" time=\"Tue Mar 05 09:07:03 EDT 2024\" protocol-version=\"5.0\""
        " platform-name=\"KYR-1000\" type=\"push\">\r\n"
        "  <user name=\"Admin\" password=\"pw\" authentication=\"embedded\" />\r\n"
        "</request>\r\n"
        "\r\n";
    EXPECT_EQ(link.sent[0], test::FramedRequest(body, "127.0.0.1:8080"));
    EXPECT_EQ(ExitCodeOf(run), 0);
    EXPECT_EQ(link.opens, 1);
}

TEST(PlanRunner, LaterRequestsCarryTheSessionTheLoginAnswerOpened) {
    ScriptedLink link;
    link.answers = {Ok("G1000", kLoginAnswerRest), Ok("G1099"), Ok("G1004")};
    const DeviceRun run = RunText("login\nmux 2\nlogout\n", link);
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_NE(link.sent[1].find("sid=\"1-abc\""), std::string::npos);
    EXPECT_NE(link.sent[1].find("<manager id=\"M-7\" />"), std::string::npos);
    EXPECT_NE(link.sent[1].find(" mpeg-output=\"standby\""), std::string::npos) << link.sent[1];
    EXPECT_NE(link.sent[2].find("<request id=\"G1004\""), std::string::npos) << link.sent[2];
    EXPECT_NE(link.sent[2].find(" sid=\"1-abc\""), std::string::npos);
    EXPECT_EQ(ExitCodeOf(run), 0);
}

TEST(PlanRunner, AnAllInSweepSendsOneRowPerAnswerInRowOrder) {
    ScriptedLink link;
    link.answers = {Ok("G1002"), Ok("G1002"), Ok("G1002")};
    const DeviceRun run = RunText("splice all-in 1>8 2>7 3>6\n", link);
    ASSERT_EQ(link.sent.size(), 3u);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"1/1i", "1/8o"}, {"1/2i", "1/7o"}, {"1/3i", "1/6o"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NE(link.sent[i].find("<request id=\"G1002\""), std::string::npos);
        EXPECT_NE(link.sent[i].find("<gige-input-line id=\"" + rows[i].first + "\" />"),
                  std::string::npos)
            << link.sent[i];
        EXPECT_NE(link.sent[i].find("<gige-output-line id=\"" + rows[i].second + "\" />"),
                  std::string::npos)
            << link.sent[i];
    }
    EXPECT_EQ(run.steps[0].outcome, StepOutcome::Passed);
}

TEST(PlanRunner, AnAllOutSweepSplicesEachDestinationBackToItsOwnInput) {
    ScriptedLink link;
    link.answers = {Ok("G1003"), Ok("G1003")};
    const DeviceRun run = RunText("splice all-out 1>8 2>7\n", link);
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_NE(link.sent[0].find("<request id=\"G1003\""), std::string::npos);
    EXPECT_NE(link.sent[0].find("<gige-input-line id=\"1/8i\" />"), std::string::npos);
    EXPECT_NE(link.sent[0].find("<gige-output-line id=\"1/8o\" />"), std::string::npos);
    EXPECT_NE(link.sent[1].find("<gige-input-line id=\"1/7i\" />"), std::string::npos);
    EXPECT_EQ(ExitCodeOf(run), 0);
}

TEST(PlanRunner, AnAnswerOfAnotherIdStopsTheSweepAndFailsTheStep) {
    ScriptedLink link;
    link.answers = {Ok("G1002"), Ok("G1099"), Ok("G1099")};
    const DeviceRun run = RunText("splice all-in 1>8 2>7 3>6\nmux 1\n", link);
    EXPECT_EQ(link.sent.size(), 3u);  // two rows, then the mux step still runs
    EXPECT_EQ(run.steps[0].outcome, StepOutcome::Failed);
    EXPECT_EQ(run.steps[0].reason,
              "the answer to row 2 is not a G1002 answer, so the sweep stopped there");
    EXPECT_EQ(run.steps[1].outcome, StepOutcome::Passed);
    EXPECT_EQ(ExitCodeOf(run), 1);
}

TEST(PlanRunner, AMissingIdFailsTheRowWithTheConsolesMessageAndSendsNothing) {
    ScriptedLink link;
    RunInputs in = Inputs();
    in.services[6].OutputMuxId = "   ";
    const DeviceRun run = RunText("splice all-in 1>7\n", link, in);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(run.steps[0].reason, "Please enter the Output Mux ID for the destination service");
    EXPECT_EQ(ExitCodeOf(run), 1);
}

TEST(PlanRunner, AFailedLinkStopsThePlanAndLeavesTheRestNotRun) {
    ScriptedLink link;
    link.answers = {Ok("G1000", kLoginAnswerRest)};
    const DeviceRun run = RunText("login\nmux 1\nexpect id G1099\nlogout\n", link);
    ASSERT_EQ(run.steps.size(), 4u);
    EXPECT_EQ(run.steps[0].outcome, StepOutcome::Passed);
    EXPECT_EQ(run.steps[1].outcome, StepOutcome::Failed);
    EXPECT_EQ(run.steps[1].reason, "no answer within 5000 ms");
    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(run.steps[i].outcome, StepOutcome::NotRun);
        EXPECT_EQ(run.steps[i].reason, "not run: the plan stopped at line 2");
    }
    EXPECT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(ExitCodeOf(run), 1);
}

TEST(PlanRunner, ADeviceThatRefusesIsUnreachableAndNothingRuns) {
    ScriptedLink link;
    link.openFailure = "Connection refused";
    const DeviceRun run = RunText("login\n", link);
    EXPECT_TRUE(run.unreachable);
    EXPECT_EQ(run.unreachableReason, "Connection refused");
    EXPECT_TRUE(run.steps.empty());
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(ExitCodeOf(run), 2);
}

TEST(PlanRunner, CloseThenSendFailsUntilConnectReopens) {
    ScriptedLink link;
    link.answers = {Ok("G1000", kLoginAnswerRest), Ok("G1004")};
    const DeviceRun closed = RunText("login\nclose\nlogout\n", link);
    EXPECT_EQ(closed.steps[2].reason, "not connected (a close step ran before, and no connect)");

    ScriptedLink again;
    again.answers = {Ok("G1000", kLoginAnswerRest), Ok("G1004")};
    const DeviceRun reopened = RunText("login\nclose\nconnect\nlogout\n", again);
    EXPECT_EQ(ExitCodeOf(reopened), 0);
    EXPECT_EQ(again.opens, 2);
    EXPECT_EQ(again.sent.size(), 2u);
}

struct ExpectCase {
    std::string step;
    std::vector<std::string> xpathValues;
    std::string reason;  // empty: passes
};

TEST(PlanRunner, ExpectationsJudgeTheLastAnswer) {
    const std::vector<ExpectCase> cases = {
        {"expect id G1000", {}, ""},
        {"expect id G1002", {}, "the answer's id is \"G1000\", not \"G1002\""},
        {"expect status ok", {"ok"}, ""},
        {"expect status ok", {"error"}, "the answer's status is \"error\", not \"ok\""},
        {"expect status ok", {}, "the answer has no response status"},
        {"expect contains manager-id=\"M-7\"", {}, ""},
        {"expect contains reason=", {}, "the answer does not contain \"reason=\""},
        {"expect lacks reason=", {}, ""},
        {"expect lacks Content-Length", {}, "the answer contains \"Content-Length\""},
        {"expect xpath /response/session/@sid", {"1-abc"}, ""},
        {"expect xpath /response/session/@sid", {}, "the answer has no such node"},
        {"expect xpath /response/x = 2", {"1", "2"}, ""},
        {"expect xpath /response/x = 3", {"1", "2"}, "the node is \"1\", not \"3\""},
        {"expect within 2ms", {}, ""},
        {"expect within 1ms", {}, "the answer took 1.5 ms, over 1 ms"},
    };
    for (const ExpectCase& c : cases) {
        ScriptedLink link;
        link.answers = {Ok("G1000", kLoginAnswerRest, 1500)};
        const DeviceRun run =
            RunText("login\n" + c.step + "\n", link, Inputs(FixedXPath{c.xpathValues, true, {}}));
        ASSERT_EQ(run.steps.size(), 2u);
        EXPECT_EQ(run.steps[1].outcome,
                  c.reason.empty() ? StepOutcome::Passed : StepOutcome::Failed)
            << c.step;
        EXPECT_EQ(run.steps[1].reason, c.reason) << c.step;
        if (!c.reason.empty()) {
            EXPECT_EQ(run.steps[1].answerStart.substr(0, 15), "HTTP/1.1 200 OK");
        }
    }
}

TEST(PlanRunner, AnAnswerThatIsNoXmlFailsAnXPathExpectation) {
    ScriptedLink link;
    link.answers = {Ok("G1000")};
    FixedXPath broken{{}, false, {}};
    const DeviceRun run =
        RunText("login\nexpect xpath /response/@status = ok\n", link, Inputs(broken));
    EXPECT_EQ(run.steps[1].reason, "the answer's body is not well-formed XML: bad tag");
}

TEST(PlanRunner, SendTakesTheFileBodyAsItIs) {
    ScriptedLink link;
    link.answers = {Ok("G1000")};
    RunInputs in = Inputs();
    in.bodies["probe.xml"] = "<x/>\r\n";
    const DeviceRun run = RunText("send probe.xml\n", link, in);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].substr(link.sent[0].size() - 27), "Content-Length: 6\r\n\r\n<x/>\r\n");
    EXPECT_EQ(ExitCodeOf(run), 0);
}

const std::string kRefusedRest = "status=\"error\" reason=\"wrong user name or password\">\r\n";

// A device that refuses the login: the login fails with the device's reason,
// the expectation on its answer fails with it too, and the steps that need the
// session are skipped (not sent), as are the expectations on their answers,
// until a later login succeeds.
TEST(PlanRunner, ARefusedLoginFailsAndTheStepsThatNeedItsSessionAreSkipped) {
    ScriptedLink link;
    link.answers = {Ok("G1000", kRefusedRest), Ok("G1000", kLoginAnswerRest), Ok("G1099")};
    FixedXPath xpath{{"error"}, true, "wrong user name or password"};
    const DeviceRun run =
        RunText("login\nexpect status ok\nmux 1\nexpect id G1099\nwait 1\nlogin\nmux 2\n", link,
                Inputs(xpath));
    ASSERT_EQ(run.steps.size(), 7u);
    EXPECT_EQ(run.steps[0].outcome, StepOutcome::Failed);
    EXPECT_EQ(run.steps[0].reason,
              "the device refused the login, reason=\"wrong user name or password\"");
    EXPECT_EQ(run.steps[1].reason,
              "the answer's status is \"error\", not \"ok\", reason=\"wrong user name or "
              "password\"");
    EXPECT_EQ(run.steps[2].outcome, StepOutcome::Skipped);
    EXPECT_EQ(run.steps[2].reason, "skipped: no session (the login at line 1 was refused)");
    EXPECT_EQ(run.steps[3].outcome, StepOutcome::Skipped);
    EXPECT_EQ(run.steps[3].reason, "skipped: the step it looks at (line 3) was skipped");
    EXPECT_EQ(run.steps[4].outcome, StepOutcome::Passed);
    EXPECT_EQ(run.steps[5].outcome, StepOutcome::Passed);
    EXPECT_EQ(run.steps[6].outcome, StepOutcome::Passed);
    ASSERT_EQ(link.sent.size(), 3u);  // login, login, mux 2: never the skipped mux 1
    EXPECT_NE(link.sent[2].find("sid=\"1-abc\""), std::string::npos);
    EXPECT_EQ(ExitCodeOf(run), 1);
}

TEST(PlanRunner, ALoginAnswerWithoutASessionFailsEvenWithoutAReason) {
    ScriptedLink link;
    link.answers = {Ok("G1000"), Ok("G1099")};
    const DeviceRun run = RunText("login\nsend body.xml\n", link, [] {
        RunInputs in = Inputs();
        in.bodies["body.xml"] = "<x/>";
        return in;
    }());
    EXPECT_EQ(run.steps[0].reason, "the login answer opens no session");
    EXPECT_EQ(run.steps[1].outcome, StepOutcome::Passed);  // a raw request needs no session
}

// A link whose exchange and pause ask the run to stop, as a signal would
// arrive while the step is under way.
class StoppingLink : public ScriptedLink {
  public:
    bool* stop = nullptr;
    std::size_t stopOnExchange = 0;  // 1-based; 0: never
    bool stopOnPause = false;
    int paused = 0;
    LinkAnswer Exchange(const std::string& framed) override {
        if (sent.size() + 1 == stopOnExchange) {
            *stop = true;
        }
        return ScriptedLink::Exchange(framed);
    }
    void Pause(int ms) override {
        paused += ms;
        *stop = *stop || stopOnPause;
    }
};

TEST(PlanRunner, AStopEndsTheStepUnderWaySkipsTheRestAndLogsOut) {
    bool stop = false;
    StoppingLink link;
    link.stop = &stop;
    link.stopOnPause = true;
    link.answers = {Ok("G1000", kLoginAnswerRest), Ok("G1004")};
    RunInputs in = Inputs();
    in.stopRequest = [&stop] { return stop ? std::string("interrupted by SIGINT") : ""; };
    const DeviceRun run = RunText("login\nwait 600000\nmux 1\nlogout\n", link, in);
    ASSERT_EQ(run.steps.size(), 4u);
    EXPECT_EQ(run.steps[0].outcome, StepOutcome::Passed);
    EXPECT_EQ(run.steps[1].outcome, StepOutcome::Interrupted);
    EXPECT_EQ(run.steps[1].reason, "interrupted by SIGINT");
    EXPECT_LE(link.paused, 50);  // the ten-minute wait ended at its first slice
    EXPECT_EQ(run.steps[2].outcome, StepOutcome::Skipped);
    EXPECT_EQ(run.steps[3].reason, "skipped: interrupted by SIGINT");
    EXPECT_EQ(run.stopped, "interrupted by SIGINT");
    // The session the login opened is logged out, and nothing else is sent.
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_NE(link.sent[1].find("<request id=\"G1004\""), std::string::npos);
    EXPECT_NE(link.sent[1].find("sid=\"1-abc\""), std::string::npos);
    EXPECT_EQ(run.cleanup, "the session was logged out");
    EXPECT_EQ(link.closes, 1);
}

TEST(PlanRunner, AStopDuringAnExchangeLetsItEndAndNeedsNoLogoutWithoutASession) {
    bool stop = false;
    StoppingLink link;
    link.stop = &stop;
    link.stopOnExchange = 1;
    link.answers = {Ok("G1000", kRefusedRest)};
    RunInputs in = Inputs(FixedXPath{{"error"}, true, "wrong user name or password"});
    in.stopRequest = [&stop] { return stop ? std::string("interrupted by SIGTERM") : ""; };
    const DeviceRun run = RunText("login\nexpect status ok\n", link, in);
    EXPECT_EQ(run.steps[0].outcome, StepOutcome::Interrupted);
    EXPECT_EQ(run.steps[0].reason,
              "interrupted by SIGTERM; the device refused the login, reason=\"wrong user name or "
              "password\"");
    EXPECT_EQ(run.steps[1].outcome, StepOutcome::Skipped);
    EXPECT_EQ(link.sent.size(), 1u);  // no session was open: no logout
    EXPECT_EQ(run.cleanup, "");
    EXPECT_EQ(ExitCodeOf(run), 1);
}

TEST(PlanRunner, AStopBeforeTheDeviceStartsSkipsEverythingAndConnectsNot) {
    ScriptedLink link;
    RunInputs in = Inputs();
    in.stopRequest = [] { return std::string("interrupted by SIGINT"); };
    const DeviceRun run = RunText("login\nlogout\n", link, in);
    EXPECT_EQ(link.opens, 0);
    ASSERT_EQ(run.steps.size(), 2u);
    EXPECT_EQ(run.steps[0].outcome, StepOutcome::Skipped);
    EXPECT_EQ(run.steps[0].reason, "skipped: interrupted by SIGINT");
}

}  // namespace
}  // namespace kyr
