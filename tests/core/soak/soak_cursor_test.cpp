#include "soak/soak_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

BlockMark Step() {
    return BlockMark{};
}
BlockMark Repeat(std::int64_t n) {
    return BlockMark{BlockKind::Repeat, n, 0, 0};
}
BlockMark For(std::int64_t micros) {
    return BlockMark{BlockKind::For, 0, micros, 0};
}
BlockMark Every(std::int64_t micros) {
    return BlockMark{BlockKind::Every, 0, micros, 0};
}
BlockMark End() {
    return BlockMark{BlockKind::End, 0, 0, 0};
}

// The steps a cursor walks, as their indexes, with a clock that moves
// `tick` microseconds per step run.
std::vector<std::size_t> Walk(std::vector<BlockMark> marks, std::int64_t tick = 0,
                              std::int64_t duration = 0) {
    EXPECT_FALSE(MatchBlocks(marks));
    std::int64_t now = 0;
    SoakCursor cursor(
        marks, [&] { return now; }, 0, duration);
    std::vector<std::size_t> steps;
    while (const auto step = cursor.Next()) {
        steps.push_back(*step);
        now += tick;
        if (steps.size() > 1000) {
            break;
        }
    }
    return steps;
}

TEST(SoakCursor, RepeatsNestedLoops) {
    // 0 login, 1 repeat 2, 2 groom, 3 repeat 3, 4 mux, 5 end, 6 end, 7 logout
    const std::vector<std::size_t> expected = {0, 2, 4, 4, 4, 2, 4, 4, 4, 7};
    EXPECT_EQ(Walk({Step(), Repeat(2), Step(), Repeat(3), Step(), End(), End(), Step()}), expected);
    const std::vector<std::size_t> none = {0, 4};
    EXPECT_EQ(Walk({Step(), Repeat(0), Step(), End(), Step()}), none);
}

TEST(SoakCursor, ForRunsUntilItsTimeIsUp) {
    // Each step takes 10 us; a 35 us loop starts 4 iterations (0, 10, 20, 30).
    const std::vector<std::size_t> expected = {1, 1, 1, 1, 3};
    EXPECT_EQ(Walk({For(35), Step(), End(), Step()}, 10), expected);
}

TEST(SoakCursor, DurationRunsThePlanAgain) {
    const std::vector<std::size_t> expected = {0, 1, 0, 1, 0, 1};
    EXPECT_EQ(Walk({Step(), Step()}, 10, 50), expected);
}

// The due times of a paced step go on at the rate whatever the device does:
// a step that took long leaves the next ones due in the past.
TEST(SoakCursor, EveryKeepsTheScheduleThroughAStall) {
    std::vector<BlockMark> marks = {Repeat(5), Every(20'000), Step(), End()};
    ASSERT_FALSE(MatchBlocks(marks));
    std::int64_t now = 1'000'000;
    SoakCursor cursor(marks, [&] { return now; });
    const std::int64_t tookMicros[] = {1000, 100'000, 1000, 1000, 1000};
    std::vector<std::int64_t> due;
    for (const std::int64_t took : tookMicros) {
        const auto step = cursor.Next();
        ASSERT_EQ(step, std::optional<std::size_t>(2));
        ASSERT_TRUE(cursor.Due());
        due.push_back(*cursor.Due());
        now = std::max(now, *cursor.Due()) + took;  // the runner waits for a due time ahead
    }
    EXPECT_FALSE(cursor.Next());
    const std::vector<std::int64_t> expected = {1'000'000, 1'020'000, 1'040'000, 1'060'000,
                                                1'080'000};
    EXPECT_EQ(due, expected);
}

TEST(SoakCursor, EveryOnALoopPacesItsIterationsFirstStep) {
    std::vector<BlockMark> marks = {Every(1000), Repeat(3), Step(), Step(), End()};
    ASSERT_FALSE(MatchBlocks(marks));
    std::int64_t now = 0;
    SoakCursor cursor(marks, [&] { return now; });
    std::vector<std::pair<std::size_t, std::int64_t>> seen;
    while (const auto step = cursor.Next()) {
        seen.emplace_back(*step, cursor.Due().value_or(-1));
        now += 100;
    }
    const std::vector<std::pair<std::size_t, std::int64_t>> expected = {
        {2, 0}, {3, -1}, {2, 1000}, {3, -1}, {2, 2000}, {3, -1}};
    EXPECT_EQ(seen, expected);
}

TEST(SoakCursor, RatePacesEveryStep) {
    std::vector<BlockMark> marks = {Step(), Step()};
    std::int64_t now = 0;
    SoakCursor cursor(
        marks, [&] { return now; }, 5000);
    ASSERT_TRUE(cursor.Next());
    EXPECT_EQ(cursor.Due(), std::optional<std::int64_t>(0));
    ASSERT_TRUE(cursor.Next());
    EXPECT_EQ(cursor.Due(), std::optional<std::int64_t>(5000));
}

TEST(SoakCursor, BadNestingIsFound) {
    struct Case {
        std::vector<BlockMark> marks;
        std::size_t index;
        const char* message;
    };
    std::vector<BlockMark> deep;
    for (int i = 0; i < 9; ++i) {
        deep.push_back(Repeat(1));
    }
    const Case cases[] = {
        {{Step(), End()}, 1, "'end' without a 'repeat' or 'for' to end"},
        {{Repeat(2), Step()}, 0, "this loop has no 'end'"},
        {{Step(), Every(10)}, 1, "'every' paces the step or the loop on the next line"},
        {{Repeat(2), Every(10), End()}, 1, "'every' paces the step or the loop on the next line"},
        {deep, 8, "loops nest at most 8 deep"},
    };
    for (Case c : cases) {
        const auto error = MatchBlocks(c.marks);
        ASSERT_TRUE(error) << c.message;
        EXPECT_EQ(error->index, c.index);
        EXPECT_EQ(error->message, c.message);
    }
}

}  // namespace
}  // namespace kyr
