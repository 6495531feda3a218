#include "explore/device_model.h"

#include <gtest/gtest.h>

#include <set>

#include "explore/generator.h"
#include "explore/raw_bodies.h"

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

// Services whose ids tell where they come from: service n has input
// "Ln", "Xn", "Pn", output "OLn", "OXn", "OPn"; service 3 has a mirror
// input "ML3", "MX3", "MP3" (with a blank around it the console trims).
ModelInputs Inputs() {
    ModelInputs inputs;
    for (std::size_t i = 0; i < inputs.services.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        typService& s = inputs.services[i];
        s.InputLineId = "L" + n;
        s.InputMuxId = "X" + n;
        s.InputPgmId = "P" + n;
        s.OutputLineId = "OL" + n;
        s.OutputMuxId = "OX" + n;
        s.OutputPgmId = "OP" + n;
    }
    typService& mirrored = inputs.services[2];
    mirrored.MirrorEnable = true;
    mirrored.MirrorInputLineId = " ML3";
    mirrored.MirrorInputMuxId = "MX3 ";
    mirrored.MirrorInputPgmId = "MP3";
    return inputs;
}

// The whole plan a short sequence becomes, written out: what the model
// expects of each answer in and out of a session. A sweep's last row
// decides what its answer must tell of the splice: all-in 3>4 splices
// service 3's input and mirror onto service 4's output, all-out 3>4
// service 4 back onto itself, with no mirror.
TEST(DeviceModelTest, ASequenceBecomesACheckedPlan) {
    const std::string plan =
        PlanText({Op(Kind::Mux, 3), Op(Kind::Login), Op(Kind::SpliceAllIn), Op(Kind::Reconnect),
                  Op(Kind::SpliceAllOut), Op(Kind::Logout), Op(Kind::Logout), Op(Kind::Wait, 5)},
                 Inputs(), {"a comment"});
    EXPECT_EQ(plan,
              "# a comment\n"
              "mux 3\nexpect id G1099\nexpect status error\n"
              "login\nexpect id G1000\nexpect status ok\nexpect contains session sid=\n"
              "splice all-in 1>2 3>4\nexpect id G1002\nexpect status ok\n"
              "expect xpath /response/splice/@gige-output-line = \"OL4\"\n"
              "expect xpath /response/splice/@gige-output-mux = \"OX4\"\n"
              "expect xpath /response/splice/@output-program = \"OP4\"\n"
              "expect xpath /response/splice/primary/@gige-input-line = \"L3\"\n"
              "expect xpath /response/splice/primary/@gige-input-mux = \"X3\"\n"
              "expect xpath /response/splice/primary/@input-program = \"P3\"\n"
              "expect xpath /response/splice/redundancy/@gige-input-line = \"ML3\"\n"
              "expect xpath /response/splice/redundancy/@gige-input-mux = \"MX3\"\n"
              "expect xpath /response/splice/redundancy/@input-program = \"MP3\"\n"
              "close\nconnect\n"
              "splice all-out 1>2 3>4\nexpect id G1003\nexpect status ok\n"
              "expect xpath /response/splice/@gige-output-line = \"OL4\"\n"
              "expect xpath /response/splice/@gige-output-mux = \"OX4\"\n"
              "expect xpath /response/splice/@output-program = \"OP4\"\n"
              "expect xpath /response/splice/primary/@gige-input-line = \"L4\"\n"
              "expect xpath /response/splice/primary/@gige-input-mux = \"X4\"\n"
              "expect xpath /response/splice/primary/@input-program = \"P4\"\n"
              "expect lacks <redundancy\n"
              "logout\nexpect id G1004\nexpect status ok\n"
              "logout\nexpect id G1004\nexpect status error\n"
              "wait 5\n");
}

// Outside a session a groom is refused, so its answer tells no splice; a
// mirror with a blank id makes a request whose answer is left open.
TEST(DeviceModelTest, AGroomTellsItsSpliceOnlyWhenItCanBeDone) {
    ModelInputs inputs = Inputs();
    inputs.services[2].MirrorInputMuxId = "  ";
    DeviceModel model(inputs);
    Operation sweep = Op(Kind::SpliceAllIn);
    EXPECT_EQ(model.Expect(sweep).front().status, "error");
    EXPECT_TRUE(model.Expect(sweep).front().values.empty());
    model.Apply(Op(Kind::Login));
    const Expectation open = model.Expect(sweep).front();
    EXPECT_EQ(open.id, "G1002");
    EXPECT_EQ(open.status, "");
    EXPECT_TRUE(open.values.empty());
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
        textA += PlanText(a.Sequence(12), {}, {});
        textB += PlanText(b.Sequence(12), {}, {});
        textC += PlanText(c.Sequence(12), {}, {});
    }
    EXPECT_EQ(textA, textB);
    EXPECT_NE(textA, textC);
}

// Every raw body comes up, so a long exploration tries each of them.
TEST(GeneratorTest, EveryRawBodyIsDrawn) {
    Generator g(11);
    std::set<int> drawn;
    for (int i = 0; i < 3000; ++i) {
        for (const Operation& op : g.Sequence(12)) {
            if (op.kind == Kind::Send) {
                drawn.insert(op.number);
            }
        }
    }
    EXPECT_EQ(drawn.size(), static_cast<std::size_t>(kRawBodies));
    EXPECT_EQ(*drawn.begin(), 0);
    EXPECT_EQ(*drawn.rbegin(), kRawBodies - 1);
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
