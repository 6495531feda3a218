#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kyr {

// One step of an alignment of two sequences: an element of A paired with one
// of B, or an element found on one side only (the other index is kNone).
struct AlignedStep {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t a = kNone;
    std::size_t b = kNone;

    bool operator==(const AlignedStep&) const = default;
};

// Lines up two sequences of keys (e.g. the request keys of two transcripts'
// exchanges) so that as many equal keys as possible pair up, in order: a
// longest common subsequence, found by Myers' difference algorithm. Keys that
// do not pair are steps of one side. Equal runs are paired without search;
// where the sequences part, the search looks at most `window` keys ahead on
// each side and commits the first half of what it found before it looks
// again, so time and memory stay linear in the length of long sequences
// (at most window^2 work for each half window of change). Within a window
// the result is minimal; an extra or missing key is always one step.
//
// Every index of A and of B appears in exactly one step, each side in order.
std::vector<AlignedStep> AlignSequences(const std::vector<std::string>& a,
                                        const std::vector<std::string>& b,
                                        std::size_t window = 512);

// Among equal keys which ones pair up is open: "G G G" against "G G" has
// three minimal alignments, and the first one found may pair a request with
// its neighbour's. In each run of steps of one key that has steps of one
// side only, this pairs as many as before but, of those ways, the one where
// most pairs are `alike` (e.g. their requests compare the same). Runs longer
// than maxRun on a side are left as they are (the work is maxRun^2 a run).
void SettleRunsOfEqualKeys(std::vector<AlignedStep>& steps, const std::vector<std::string>& a,
                           const std::vector<std::string>& b,
                           const std::function<bool(std::size_t, std::size_t)>& alike,
                           std::size_t maxRun = 64);

}  // namespace kyr
