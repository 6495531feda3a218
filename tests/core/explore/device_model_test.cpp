#include "explore/device_model.h"

#include <gtest/gtest.h>

#include "explore/generator.h"

namespace kyr::explore {
namespace {

using Kind = Operation::Kind;

Operation Op(Kind kind, int number = 0) {
    Operation op;
    op.kind = kind;
    op.number = number;
    if (kind == Kind::SpliceAllIn || kind == Kind::SpliceAllOut) {
        op.rows = {{1, 2}, {3, 4}};
    }
    return op;
}

// The whole plan a short sequence becomes, written out: what the model
// expects of each answer in and out of a session.
TEST(DeviceModelTest, ASequenceBecomesACheckedPlan) {
    const std::string plan =
        PlanText({Op(Kind::Mux, 3), Op(Kind::Login), Op(Kind::SpliceAllIn), Op(Kind::Reconnect),
                  Op(Kind::SpliceAllOut), Op(Kind::Logout), Op(Kind::Logout), Op(Kind::Wait, 5)},
                 {"a comment"});
    EXPECT_EQ(plan,
              "# a comment\n"
              "mux 3\nexpect id G1099\nexpect status error\n"
              "login\nexpect id G1000\nexpect status ok\nexpect contains session sid=\n"
              "splice all-in 1>2 3>4\nexpect id G1002\nexpect status ok\n"
              "close\nconnect\n"
              "splice all-out 1>2 3>4\nexpect id G1003\nexpect status ok\n"
              "logout\nexpect id G1004\nexpect status ok\n"
              "logout\nexpect id G1004\nexpect status error\n"
              "wait 5\n");
}

TEST(DeviceModelTest, ASecondLoginKeepsASessionOpen) {
    DeviceModel model;
    model.Apply(Op(Kind::Login));
    model.Apply(Op(Kind::Login));
    model.Apply(Op(Kind::Reconnect));
    EXPECT_TRUE(model.SessionOpen());
    EXPECT_EQ(model.Expect(Op(Kind::Mux, 1)).front().status, "ok");
    model.Apply(Op(Kind::Logout));
    EXPECT_FALSE(model.SessionOpen());
}

TEST(GeneratorTest, TheSameSeedGivesTheSameSequences) {
    Generator a(42);
    Generator b(42);
    Generator c(43);
    std::string textA;
    std::string textB;
    std::string textC;
    for (int i = 0; i < 50; ++i) {
        textA += PlanText(a.Sequence(12), {});
        textB += PlanText(b.Sequence(12), {});
        textC += PlanText(c.Sequence(12), {});
    }
    EXPECT_EQ(textA, textB);
    EXPECT_NE(textA, textC);
}

TEST(GeneratorTest, SequencesStayWithinTheirLength) {
    Generator g(7);
    for (int i = 0; i < 200; ++i) {
        const auto ops = g.Sequence(5);
        EXPECT_GE(ops.size(), 1u);
        EXPECT_LE(ops.size(), 5u);
    }
}

}  // namespace
}  // namespace kyr::explore
