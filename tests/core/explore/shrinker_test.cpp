#include "explore/shrinker.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "explore/generator.h"

namespace kyr::explore {
namespace {

using Kind = Operation::Kind;

std::vector<Kind> Kinds(const std::vector<Operation>& ops) {
    std::vector<Kind> kinds;
    for (const Operation& op : ops) {
        kinds.push_back(op.kind);
    }
    return kinds;
}

// A fault that needs a login and, later, a mux update: whatever came around
// them goes, and the two stay in order.
TEST(ShrinkerTest, KeepsOnlyWhatTheFaultNeeds) {
    const auto fails = [](const std::vector<Operation>& ops) {
        const auto login = std::find_if(ops.begin(), ops.end(),
                                        [](const Operation& op) { return op.kind == Kind::Login; });
        return std::any_of(login, ops.end(),
                           [](const Operation& op) { return op.kind == Kind::Mux; });
    };
    Generator g(5);
    int shrunk = 0;
    for (int i = 0; i < 100; ++i) {
        const std::vector<Operation> ops = g.Sequence(30);
        if (!fails(ops)) {
            continue;
        }
        ++shrunk;
        EXPECT_EQ(Kinds(Shrink(ops, fails)), (std::vector<Kind>{Kind::Login, Kind::Mux}));
    }
    EXPECT_GT(shrunk, 10);
}

// A fault that needs three grooms keeps three of a sweep's four rows, and
// one where one is enough.
TEST(ShrinkerTest, SweepsAreCutToTheRowsTheFaultNeeds) {
    Operation sweep;
    sweep.kind = Kind::SpliceAllIn;
    sweep.rows = {{1, 2}, {2, 3}, {3, 4}, {4, 5}};
    Operation login;
    const auto grooms = [](const std::vector<Operation>& ops) {
        std::size_t n = 0;
        for (const Operation& op : ops) {
            n += op.rows.size();
        }
        return n;
    };
    const auto needsThree = [&](const std::vector<Operation>& ops) { return grooms(ops) >= 3; };
    const auto needsOne = [&](const std::vector<Operation>& ops) { return grooms(ops) >= 1; };
    EXPECT_EQ(grooms(Shrink({login, sweep, login}, needsThree)), 3u);
    const auto one = Shrink({login, sweep, login}, needsOne);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front().rows.size(), 1u);
}

TEST(ShrinkerTest, TheBudgetBoundsTheRuns) {
    int runs = 0;
    const auto counting = [&](const std::vector<Operation>&) {
        ++runs;
        return true;
    };
    Generator g(9);
    Shrink(g.Sequence(30), counting, 20);
    EXPECT_LE(runs, 20);
}

}  // namespace
}  // namespace kyr::explore
