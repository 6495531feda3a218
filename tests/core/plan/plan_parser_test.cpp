#include "plan/plan_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

ServiceNames Names() {
    return {"News", "Sport", "Service 3", "Film", "Service_5", "Kids", "Music", "Weather"};
}

struct BadPlan {
    std::string text;
    int line;
    std::string message;
};

TEST(PlanParser, BadPlansNameTheirLineAndWhatIsWrong) {
    const std::vector<BadPlan> cases = {
        {"", 1, "the plan has no steps"},
        {"# only a comment\n\n", 2, "the plan has no steps"},
        {"login\nfly away\n", 2,
         "unknown step 'fly' (steps: login, logout, splice, mux, send, expect, wait, pieces, "
         "connect, close)"},
        {"login now\n", 1, "login takes nothing after it, not 'now'"},
        {"splice all-over 1>2\n", 1,
         "splice is 'splice all-in ROWS' or 'splice all-out ROWS', not 'all-over'"},
        {"splice all-in\n", 1, "splice all-in needs at least one row SOURCE>DEST"},
        {"splice all-in 1-2\n", 1, "a splice row is SOURCE>DEST, not '1-2'"},
        {"splice all-in 1>9\n", 1,
         "unknown service '9' in splice row '1>9' (services are 1 to 8 or their names)"},
        {"splice all-out Opera>1\n", 1,
         "unknown service 'Opera' in splice row 'Opera>1' (services are 1 to 8 or their names)"},
        {"splice all-in 0>1\n", 1,
         "unknown service '0' in splice row '0>1' (services are 1 to 8 or their names)"},
        {"splice all-in 1>1 2>2 3>3 4>4 5>5 6>6 7>7 8>8 1>2\n", 1, "a splice has at most 8 rows"},
        {"mux 5\n", 1, "mux takes a button 1, 2, 3 or 4, not '5'"},
        {"mux\n", 1, "mux takes a button 1, 2, 3 or 4, not ''"},
        {"mux 1 2\n", 1, "mux takes a button 1, 2, 3 or 4, not '1'"},
        {"send\n", 1, "send needs a file holding the request body"},
        {"wait soon\n", 1,
         "wait takes milliseconds from 0 to 3600000 (like 'wait 500'), not 'soon'"},
        {"wait 3600001\n", 1,
         "wait takes milliseconds from 0 to 3600000 (like 'wait 500'), not '3600001'"},
        {"wait -5\n", 1, "wait takes milliseconds from 0 to 3600000 (like 'wait 500'), not '-5'"},
        {"pieces 0\n", 1, "pieces takes a number from 1 to 64 (like 'pieces 8'), not '0'"},
        {"pieces 65\n", 1, "pieces takes a number from 1 to 64 (like 'pieces 8'), not '65'"},
        {"pieces 8 8\n", 1, "pieces takes a number from 1 to 64 (like 'pieces 8'), not '8'"},
        {"expect id G1000\n", 1, "expect before any step that sends a request"},
        {"connect\nwait 1\nexpect status ok\n", 3, "expect before any step that sends a request"},
        {"login\nexpect color blue\n", 2,
         "unknown expectation 'color' (expect id, status, contains, lacks, xpath, within)"},
        {"login\nexpect id\n", 2, "expect id takes one word"},
        {"login\nexpect status ok fine\n", 2, "expect status takes one word"},
        {"login\nexpect id \"\"\n", 2, "expect id takes one word"},
        {"login\nexpect contains   \n", 2, "expect contains needs a text"},
        {"login\nexpect within fast\n", 2,
         "expect within takes milliseconds (like 'expect within 250ms'), not 'fast'"},
        {"login\nexpect within 0ms\n", 2,
         "expect within takes milliseconds (like 'expect within 250ms'), not '0ms'"},
        {"login\nexpect xpath response\n", 2,
         "expect xpath takes /element/.../@attribute [= VALUE], not 'response'"},
        {"login\nexpect xpath //session\n", 2,
         "expect xpath takes /element/.../@attribute [= VALUE], not '//session'"},
        {"login\nexpect xpath /response/@id/x\n", 2,
         "expect xpath takes /element/.../@attribute [= VALUE], not '/response/@id/x'"},
        {"login\nexpect xpath /response[1]\n", 2,
         "expect xpath takes /element/.../@attribute [= VALUE], not '/response[1]'"},
        {"login\nexpect xpath /@status\n", 2,
         "expect xpath takes /element/.../@attribute [= VALUE], not '/@status'"},
        {"login\nexpect xpath /response/\n", 2,
         "expect xpath takes /element/.../@attribute [= VALUE], not '/response/'"},
        {std::string("login\r\nlog") + '\0' + "out\r\n", 2,
         std::string("unknown step 'log") + '\0' +
             "out' (steps: login, logout, splice, mux, send, expect, wait, pieces, connect, "
             "close)"},
    };
    for (const BadPlan& c : cases) {
        const ParsedPlan plan = ParsePlan(c.text, Names());
        ASSERT_EQ(plan.errors.size(), 1u) << c.text;
        EXPECT_EQ(plan.errors[0].line, c.line) << c.text;
        EXPECT_EQ(plan.errors[0].message, c.message) << c.text;
    }
}

TEST(PlanParser, ReadsEveryStepWithItsLine) {
    const std::string text =
        "# smoke test\r\n"
        "login\r\n"
        "\r\n"
        "   expect status ok   \r\n"
        "expect xpath /response/session/@sid\n"
        "expect xpath /response/@status = ok\n"
        "splice all-in 1>8 sport>7 \"Service 3\">6\n"
        "splice all-out 8>1\n"
        "mux 4\n"
        "send bodies/probe.xml\n"
        "expect id G1099\n"
        "expect contains \"  status=\"\n"
        "expect lacks reason=\n"
        "expect within 250ms\n"
        "wait 20\n"
        "close\n"
        "connect\n"
        "logout\n"
        "pieces 8\n";
    const ParsedPlan plan = ParsePlan(text, Names());
    ASSERT_TRUE(plan.Ok()) << plan.errors[0].message;
    ASSERT_EQ(plan.steps.size(), 17u);

    const std::vector<std::pair<int, StepKind>> kinds = {
        {2, StepKind::Login},        {4, StepKind::ExpectStatus},
        {5, StepKind::ExpectXPath},  {6, StepKind::ExpectXPath},
        {7, StepKind::SpliceAllIn},  {8, StepKind::SpliceAllOut},
        {9, StepKind::Mux},          {10, StepKind::Send},
        {11, StepKind::ExpectId},    {12, StepKind::ExpectContains},
        {13, StepKind::ExpectLacks}, {14, StepKind::ExpectWithin},
        {15, StepKind::Wait},        {16, StepKind::Close},
        {17, StepKind::Connect},     {18, StepKind::Logout},
        {19, StepKind::Pieces},
    };
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(plan.steps[i].line, kinds[i].first) << i;
        EXPECT_EQ(plan.steps[i].kind, kinds[i].second) << i;
    }
    EXPECT_EQ(plan.steps[1].text, "expect status ok");
    EXPECT_EQ(plan.steps[1].argument, "ok");
    EXPECT_EQ(plan.steps[2].xpath.elements, (std::vector<std::string>{"response", "session"}));
    EXPECT_EQ(plan.steps[2].xpath.attribute, "sid");
    EXPECT_FALSE(plan.steps[2].xpath.compare);
    EXPECT_TRUE(plan.steps[3].xpath.compare);
    EXPECT_EQ(plan.steps[3].xpath.value, "ok");
    ASSERT_EQ(plan.steps[4].rows.size(), 3u);
    EXPECT_EQ(plan.steps[4].rows[1].source, 2);  // "sport": names ignore letter case
    EXPECT_EQ(plan.steps[4].rows[1].dest, 7);
    EXPECT_EQ(plan.steps[4].rows[2].source, 3);
    EXPECT_EQ(plan.steps[4].rows[2].dest, 6);
    EXPECT_EQ(plan.steps[6].number, 4);
    EXPECT_EQ(plan.steps[7].argument, "bodies/probe.xml");
    EXPECT_EQ(plan.steps[9].argument, "  status=");
    EXPECT_EQ(plan.steps[11].number, 250);
    EXPECT_EQ(plan.steps[12].number, 20);
}

// A plan with three bad lines reports all three, not only the first, and the
// good lines around them are still read.
TEST(PlanParser, EveryBadLineIsListedInLineOrder) {
    const ParsedPlan plan =
        ParsePlan("login\nfly\nexpect status ok\nmux 9\nlogout\nwait soon\n", Names());
    // A bad request line does not also make the expectation after it an error.
    EXPECT_EQ(ParsePlan("mux 9\nexpect id G1099\n", Names()).errors.size(), 1u);
    ASSERT_EQ(plan.errors.size(), 3u);
    EXPECT_EQ(plan.errors[0].line, 2);
    EXPECT_EQ(plan.errors[1].line, 4);
    EXPECT_EQ(plan.errors[1].message, "mux takes a button 1, 2, 3 or 4, not '9'");
    EXPECT_EQ(plan.errors[2].line, 6);
    ASSERT_EQ(plan.steps.size(), 3u);
    EXPECT_EQ(plan.steps[2].kind, StepKind::Logout);
}

TEST(PlanParser, AHugeBadPlanListsAHundredErrorsAndCountsTheRest) {
    std::string text;
    for (int i = 0; i < 250; ++i) {
        text += "dance\n";
    }
    const ParsedPlan plan = ParsePlan(text, Names());
    ASSERT_EQ(plan.errors.size(), kMostPlanErrors + 1);
    EXPECT_EQ(plan.errors[99].line, 100);
    EXPECT_EQ(plan.errors.back().message, "150 more errors (only the first 100 are listed)");
}

// Notepad and other editors start a UTF-8 file with a byte-order mark; the
// first step is read as if it were not there. Elsewhere it is no blank.
TEST(PlanParser, AByteOrderMarkAtTheStartIsIgnored) {
    const ParsedPlan plan = ParsePlan("\xEF\xBB\xBFlogin\r\nexpect status ok\r\n", Names());
    ASSERT_TRUE(plan.Ok()) << plan.errors[0].message;
    ASSERT_EQ(plan.steps.size(), 2u);
    EXPECT_EQ(plan.steps[0].kind, StepKind::Login);
    EXPECT_EQ(plan.steps[0].text, "login");
    const ParsedPlan inside = ParsePlan("login\n\xEF\xBB\xBFlogout\n", Names());
    ASSERT_EQ(inside.errors.size(), 1u);
    EXPECT_EQ(inside.errors[0].line, 2);
}

}  // namespace
}  // namespace kyr
