#include "splice/sweep_cursor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kyr {

void PrintTo(const GroomCall& call, std::ostream* os) {
    *os << "groom(" << call.sourceService << ", " << call.destService << ", "
        << (call.allOut ? "all out" : "all in") << ")";
}

namespace {

enum class Event { ClickAllIn, ClickAllOut, AnswerG1002, AnswerG1003 };

// Splice rows with the given (row, {source, dest}) selections, all else "Disabled".
SpliceRows Rows(std::initializer_list<std::pair<int, SpliceRow>> selected) {
    SpliceRows rows{};
    for (const auto& [row, selection] : selected) {
        rows[static_cast<std::size_t>(row)] = selection;
    }
    return rows;
}

std::optional<GroomCall> Apply(SweepCursor& cursor, Event event, const SpliceRows& rows) {
    switch (event) {
        case Event::ClickAllIn:
            return cursor.StartAllIn(rows);
        case Event::ClickAllOut:
            return cursor.StartAllOut(rows);
        case Event::AnswerG1002:
            return cursor.ContinueAllIn(rows);
        case Event::AnswerG1003:
            return cursor.ContinueAllOut(rows);
    }
    return std::nullopt;
}

// One event with the selectors as they stand at that moment, the groom request
// it must send (or nothing) and the cursor after it.
struct Step {
    Event event;
    SpliceRows rows;
    std::optional<GroomCall> sent;
    std::int16_t cursorAfter;
};

struct SweepCase {
    std::string name;
    std::vector<Step> steps;
};

constexpr auto kNothing = std::nullopt;

const SpliceRows kRows2And5 = Rows({{0, {2, 0}}, {2, {3, 4}}, {3, {0, 7}}, {5, {1, 6}}});
const SpliceRows kDestOnlyRow1 = Rows({{1, {0, 6}}, {4, {2, 3}}});
const SpliceRows kMixedRules = Rows({{0, {1, 2}}, {1, {0, 5}}, {2, {3, 4}}});
const SpliceRows kLastRowOnly = Rows({{7, {8, 8}}});
const SpliceRows kFirstTwoRows = Rows({{0, {1, 1}}, {1, {2, 2}}});
const SpliceRows kAllDisabled{};

const std::vector<SweepCase> kCases = {
    {"rows 2 and 5 complete: 2, then 5, then nothing at 6",
     {{Event::ClickAllIn, kRows2And5, GroomCall{3, 4, false}, 2},
      {Event::AnswerG1002, kRows2And5, GroomCall{1, 6, false}, 5},
      {Event::AnswerG1002, kRows2And5, kNothing, 6}}},
    {"a destination-only row is skipped by All In and taken by All Out",
     {{Event::ClickAllIn, kDestOnlyRow1, GroomCall{2, 3, false}, 4},
      {Event::ClickAllOut, kDestOnlyRow1, GroomCall{6, 6, true}, 1},
      {Event::AnswerG1003, kDestOnlyRow1, GroomCall{3, 3, true}, 4},
      {Event::AnswerG1003, kDestOnlyRow1, kNothing, 5}}},
    {"All In with no complete row finds nothing",
     {{Event::ClickAllIn, Rows({{0, {0, 5}}, {1, {3, 0}}}), kNothing, -1}}},
    {"All Out with no destination finds nothing, whatever the sources",
     {{Event::ClickAllOut, Rows({{0, {4, 0}}, {6, {2, 0}}}), kNothing, -1}}},
    {"a G1003 answer during All In follows the All Out rule for that step",
     {{Event::ClickAllIn, kMixedRules, GroomCall{1, 2, false}, 0},
      {Event::AnswerG1003, kMixedRules, GroomCall{5, 5, true}, 1},
      {Event::AnswerG1002, kMixedRules, GroomCall{3, 4, false}, 2}}},
    {"the last row only: 7, then 8, then it stays at 8",
     {{Event::ClickAllIn, kLastRowOnly, GroomCall{8, 8, false}, 7},
      {Event::AnswerG1002, kLastRowOnly, kNothing, 8},
      {Event::AnswerG1002, kLastRowOnly, kNothing, 8},
      {Event::AnswerG1003, kLastRowOnly, kNothing, 8}}},
    {"after a command that found nothing a late answer searches from row 0",
     {{Event::ClickAllIn, kAllDisabled, kNothing, -1},
      {Event::AnswerG1002, kFirstTwoRows, GroomCall{1, 1, false}, 0}}},
    {"right after startup a late answer searches from row 1",
     {{Event::AnswerG1002, kFirstTwoRows, GroomCall{2, 2, false}, 1}}},
    {"selectors reset while a sweep runs: the next answer ends it one row on",
     {{Event::ClickAllOut, kRows2And5, GroomCall{4, 4, true}, 2},
      {Event::AnswerG1003, kAllDisabled, kNothing, 3}}},
    {"a button pressed mid-sweep starts over from row 0",
     {{Event::ClickAllIn, kRows2And5, GroomCall{3, 4, false}, 2},
      {Event::AnswerG1002, kRows2And5, GroomCall{1, 6, false}, 5},
      {Event::ClickAllIn, kRows2And5, GroomCall{3, 4, false}, 2}}},
};

// The case's description as a test name: letters and digits, '_' between words.
std::string TestName(const std::string& description) {
    std::string name;
    for (const char c : description) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    return name;
}

void PrintTo(const SweepCase& sweepCase, std::ostream* os) {
    *os << sweepCase.name;
}

class SweepCursorCase : public testing::TestWithParam<SweepCase> {};

TEST_P(SweepCursorCase, SendsTheRowsOfTheTableInOrder) {
    SweepCursor cursor;
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& step = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(Apply(cursor, step.event, step.rows), step.sent);
        EXPECT_EQ(cursor.Row(), step.cursorAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Sweeps, SweepCursorCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SweepCase>& testCase) {
                             return TestName(testCase.param.name);
                         });

TEST(SweepCursor, StartsAtRowZero) {
    EXPECT_EQ(SweepCursor{}.Row(), 0);
}

// Tens of thousands of groom answers after a sweep has ended must neither send
// anything nor carry the 16-bit cursor out of its range.
TEST(SweepCursor, FortyThousandLateAnswersKeepTheCursorInRange) {
    SweepCursor cursor;
    ASSERT_TRUE(cursor.StartAllIn(kLastRowOnly).has_value());
    int sent = 0;
    int outOfRange = 0;
    for (int i = 0; i < 40000; ++i) {
        const auto call =
            (i % 2 == 0) ? cursor.ContinueAllIn(kLastRowOnly) : cursor.ContinueAllOut(kLastRowOnly);
        sent += call.has_value() ? 1 : 0;
        outOfRange += (cursor.Row() < -1 || cursor.Row() > 8) ? 1 : 0;
    }
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(outOfRange, 0);
    EXPECT_EQ(cursor.Row(), 8);
    // The next button press still works from row 0.
    EXPECT_EQ(cursor.StartAllOut(kLastRowOnly), (GroomCall{8, 8, true}));
    EXPECT_EQ(cursor.Row(), 7);
}

}  // namespace
}  // namespace kyr
