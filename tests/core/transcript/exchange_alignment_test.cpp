#include "transcript/exchange_alignment.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kyr {
namespace {

using Keys = std::vector<std::string>;
constexpr std::size_t kNone = AlignedStep::kNone;

Keys Letters(const std::string& s) {
    Keys keys;
    for (const char c : s) {
        keys.emplace_back(1, c);
    }
    return keys;
}

// Every index of each side once and in order, and paired keys equal.
void ExpectWellFormed(const Keys& a, const Keys& b, const std::vector<AlignedStep>& steps) {
    std::size_t nextA = 0;
    std::size_t nextB = 0;
    for (const AlignedStep& s : steps) {
        ASSERT_TRUE(s.a != kNone || s.b != kNone);
        if (s.a != kNone) {
            ASSERT_EQ(s.a, nextA++);
        }
        if (s.b != kNone) {
            ASSERT_EQ(s.b, nextB++);
        }
        if (s.a != kNone && s.b != kNone) {
            ASSERT_EQ(a[s.a], b[s.b]);
        }
    }
    EXPECT_EQ(nextA, a.size());
    EXPECT_EQ(nextB, b.size());
}

std::size_t Pairs(const std::vector<AlignedStep>& steps) {
    std::size_t n = 0;
    for (const AlignedStep& s : steps) {
        n += s.a != kNone && s.b != kNone ? 1 : 0;
    }
    return n;
}

// The length of a longest common subsequence, by the textbook table.
std::size_t LcsLength(const Keys& a, const Keys& b) {
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            t[i][j] =
                a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
        }
    }
    return t[a.size()][b.size()];
}

// "a12": built by appending, which GCC 12's -Wrestrict does not misread.
std::string Numbered(const char* prefix, int n) {
    std::string key = prefix;
    key += std::to_string(n);
    return key;
}

struct Case {
    const char* name;
    std::string a;
    std::string b;
    std::vector<AlignedStep> expected;
};

TEST(ExchangeAlignment, SmallCasesLineUpAsExpected) {
    const std::vector<Case> cases = {
        {"both empty", "", "", {}},
        {"A empty", "", "xy", {{kNone, 0}, {kNone, 1}}},
        {"B empty", "xy", "", {{0, kNone}, {1, kNone}}},
        {"the same", "abc", "abc", {{0, 0}, {1, 1}, {2, 2}}},
        {"one missing in B", "abcd", "abd", {{0, 0}, {1, 1}, {2, kNone}, {3, 2}}},
        {"one extra in B", "abd", "abxd", {{0, 0}, {1, 1}, {kNone, 2}, {2, 3}}},
        {"first missing", "xab", "ab", {{0, kNone}, {1, 0}, {2, 1}}},
        {"last extra", "ab", "abx", {{0, 0}, {1, 1}, {kNone, 2}}},
        {"nothing in common", "ab", "xy", {{0, kNone}, {1, kNone}, {kNone, 0}, {kNone, 1}}},
    };
    for (const Case& c : cases) {
        const Keys a = Letters(c.a);
        const Keys b = Letters(c.b);
        const auto steps = AlignSequences(a, b);
        EXPECT_EQ(steps, c.expected) << c.name;
        ExpectWellFormed(a, b, steps);
    }
}

// Myers' own example: the longest common subsequence has 4 keys.
TEST(ExchangeAlignment, PairsALongestCommonSubsequence) {
    const Keys a = Letters("abcabba");
    const Keys b = Letters("cbabac");
    const auto steps = AlignSequences(a, b);
    ExpectWellFormed(a, b, steps);
    EXPECT_EQ(Pairs(steps), 4U);
}

TEST(ExchangeAlignment, RandomSequencesInsideOneWindowAreMinimal) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Keys a;
        Keys b;
        std::uniform_int_distribution<int> length(0, 40);
        std::uniform_int_distribution<int> letter(0, 3);
        for (int n = length(random); n > 0; --n) {
            a.emplace_back(1, static_cast<char>('a' + letter(random)));
        }
        for (int n = length(random); n > 0; --n) {
            b.emplace_back(1, static_cast<char>('a' + letter(random)));
        }
        const auto steps = AlignSequences(a, b, 128);
        ExpectWellFormed(a, b, steps);
        ASSERT_EQ(Pairs(steps), LcsLength(a, b)) << "round " << round;
    }
}

// A long session of repeating keys (a login, then grooms by the hundred)
// with exchanges taken out here and there, aligned in small windows: each
// one missing is one step and everything else pairs.
TEST(ExchangeAlignment, MissingExchangesInALongSequenceAreOneStepEach) {
    Keys a;
    for (int i = 0; i < 20000; ++i) {
        a.push_back(i % 50 == 0 ? "G1000 add/login" : Numbered("G", 1002 + i % 7));
    }
    Keys b = a;
    const std::vector<std::size_t> removed = {19999, 12345, 5000, 77, 0};  // from the back
    for (const std::size_t at : removed) {
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
    }
    b.insert(b.begin() + 9000, "G9999 extra/one");
    for (const std::size_t window : {8U, 64U, 512U}) {
        const auto steps = AlignSequences(a, b, window);
        ExpectWellFormed(a, b, steps);
        std::size_t onlyA = 0;
        std::size_t onlyB = 0;
        for (const AlignedStep& s : steps) {
            onlyA += s.b == kNone ? 1 : 0;
            onlyB += s.a == kNone ? 1 : 0;
        }
        EXPECT_EQ(onlyA, removed.size()) << "window " << window;
        EXPECT_EQ(onlyB, 1U) << "window " << window;
        EXPECT_EQ(Pairs(steps), a.size() - removed.size()) << "window " << window;
    }
}

TEST(ExchangeAlignment, SequencesWithNothingInCommonStayWellFormedAcrossWindows) {
    Keys a;
    Keys b;
    for (int i = 0; i < 3000; ++i) {
        a.push_back(Numbered("a", i));
        b.push_back(Numbered("b", i % 1000));
    }
    const auto steps = AlignSequences(a, b, 16);
    ExpectWellFormed(a, b, steps);
    EXPECT_EQ(Pairs(steps), 0U);
    EXPECT_EQ(steps.size(), 6000U);
}

// A sweep of grooms with the third one missing on B's side: among the
// equally short alignments, the one that pairs each groom with its own.
TEST(ExchangeAlignment, EqualKeysPairWithTheOnesMostAlike) {
    const Keys a = {"login", "groom", "groom", "groom", "groom", "mux"};
    const Keys b = {"login", "groom", "groom", "groom", "mux"};
    // What each groom is about: A's rows 1 2 3 4, B's rows 1 2 4.
    const std::vector<int> rowA = {0, 1, 2, 3, 4, 0};
    const std::vector<int> rowB = {0, 1, 2, 4, 0};
    auto steps = AlignSequences(a, b);
    SettleRunsOfEqualKeys(steps, a, b,
                          [&](std::size_t i, std::size_t j) { return rowA[i] == rowB[j]; });
    ExpectWellFormed(a, b, steps);
    EXPECT_EQ(steps,
              (std::vector<AlignedStep>{{0, 0}, {1, 1}, {2, 2}, {3, kNone}, {4, 3}, {5, 4}}));
    // Nothing alike: still as many pairs, nothing lost.
    auto plain = AlignSequences(a, b);
    SettleRunsOfEqualKeys(plain, a, b, [](std::size_t, std::size_t) { return false; });
    ExpectWellFormed(a, b, plain);
    EXPECT_EQ(Pairs(plain), 5U);
    // A run longer than the bound is left as found.
    auto bounded = AlignSequences(a, b);
    const auto found = bounded;
    SettleRunsOfEqualKeys(
        bounded, a, b, [&](std::size_t i, std::size_t j) { return rowA[i] == rowB[j]; }, 2);
    EXPECT_EQ(bounded, found);
}

// The first index of one side that no step has yet.
std::size_t NextOf(const std::vector<AlignedStep>& steps, bool sideA) {
    std::size_t next = 0;
    for (const AlignedStep& s : steps) {
        const std::size_t i = sideA ? s.a : s.b;
        next = i != kNone ? i + 1 : next;
    }
    return next;
}

// Keys given one at a time, only when the aligner asks for them (as two
// transcripts read as streams give them): the same steps as with every key
// at hand, and it never asks beyond its window ahead of the last step.
TEST(ExchangeAlignment, KeysGivenAsAskedAlignAsAllAtOnce) {
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        std::uniform_int_distribution<int> length(0, 60);
        std::uniform_int_distribution<int> letter(0, 2 + round % 4);
        Keys a;
        Keys b;
        for (int n = length(random); n > 0; --n) {
            a.emplace_back(1, static_cast<char>('a' + letter(random)));
        }
        for (int n = length(random); n > 0; --n) {
            b.emplace_back(1, static_cast<char>('a' + letter(random)));
        }
        const std::size_t window = 2 + static_cast<std::size_t>(round % 9);
        SequenceAligner aligner(window);
        std::vector<AlignedStep> steps;
        std::size_t givenA = 0;
        std::size_t givenB = 0;
        for (;;) {
            const SequenceAligner::Wants wants = aligner.Run(steps);
            // Never more than a window and one key ahead of the steps.
            const std::size_t nextA = NextOf(steps, true);
            const std::size_t nextB = NextOf(steps, false);
            ASSERT_LE(givenA, nextA + window + 1);
            ASSERT_LE(givenB, nextB + window + 1);
            if (wants == SequenceAligner::Wants::Nothing) {
                break;
            }
            if (wants == SequenceAligner::Wants::A) {
                givenA < a.size() ? aligner.AddA(a[givenA++]) : aligner.EndA();
            } else {
                givenB < b.size() ? aligner.AddB(b[givenB++]) : aligner.EndB();
            }
        }
        ASSERT_EQ(steps, AlignSequences(a, b, window)) << "round " << round;
    }
}

// Steps settled one at a time, each run as soon as the next key closes it.
TEST(ExchangeAlignment, RunsSettledAsStepsComeAsAllAtOnce) {
    const Keys a = {"login", "groom", "groom", "groom", "groom", "mux", "groom", "groom"};
    const Keys b = {"login", "groom", "groom", "groom", "mux", "groom"};
    const std::vector<int> rowA = {0, 1, 2, 3, 4, 0, 7, 8};
    const std::vector<int> rowB = {0, 1, 2, 4, 0, 8};
    const auto alike = [&](std::size_t i, std::size_t j) { return rowA[i] == rowB[j]; };
    for (const std::size_t maxRun : {1U, 2U, 3U, 64U}) {
        auto whole = AlignSequences(a, b);
        const auto found = whole;
        SettleRunsOfEqualKeys(whole, a, b, alike, maxRun);
        RunSettler settler(alike, maxRun);
        std::vector<AlignedStep> one;
        for (const AlignedStep& s : found) {
            settler.Add(s, s.a != kNone ? a[s.a] : b[s.b], one);
        }
        settler.End(one);
        EXPECT_EQ(one, whole) << "maxRun " << maxRun;
        ExpectWellFormed(a, b, one);
    }
}

}  // namespace
}  // namespace kyr
