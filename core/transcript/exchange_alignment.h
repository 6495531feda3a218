#pragma once

#include <cstddef>
#include <deque>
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

// AlignSequences for keys given as they come (two transcripts read as
// streams): the same steps, found as soon as the keys seen decide them, and
// only the keys of the window ahead are held.
class SequenceAligner {
  public:
    enum class Wants { A, B, Nothing };

    explicit SequenceAligner(std::size_t window = 512);
    void AddA(std::string key) { a_.push_back(std::move(key)); }
    void AddB(std::string key) { b_.push_back(std::move(key)); }
    void EndA() { endA_ = true; }
    void EndB() { endB_ = true; }

    // Appends the steps the keys so far decide, then says which side must
    // give a key (or say it has none) before more can be; Nothing once
    // every key of both is in a step.
    Wants Run(std::vector<AlignedStep>& out);

  private:
    const std::string& KeyA(std::size_t i) const { return a_[i - firstA_]; }
    const std::string& KeyB(std::size_t j) const { return b_[j - firstB_]; }
    void Forget();

    std::size_t window_;
    std::deque<std::string> a_;  // keys from firstA_ on
    std::deque<std::string> b_;
    std::size_t firstA_ = 0;
    std::size_t firstB_ = 0;
    std::size_t i_ = 0;  // the next key of A not yet in a step
    std::size_t j_ = 0;
    bool endA_ = false;
    bool endB_ = false;
};

// SettleRunsOfEqualKeys for steps given one at a time, each with its key:
// a run is settled when a step of another key (or the end) closes it, and
// one that grows beyond maxRun on a side is passed on as it comes.
class RunSettler {
  public:
    using Alike = std::function<bool(std::size_t, std::size_t)>;
    explicit RunSettler(Alike alike, std::size_t maxRun = 64);

    void Add(const AlignedStep& step, const std::string& key, std::vector<AlignedStep>& out);
    void End(std::vector<AlignedStep>& out);

  private:
    void Settle(std::vector<AlignedStep>& out);

    Alike alike_;
    std::size_t maxRun_;
    std::string key_;  // of the run being gathered
    std::vector<AlignedStep> run_;
    std::size_t countA_ = 0;
    std::size_t countB_ = 0;
    bool passing_ = false;  // the run is longer than maxRun: left as it is
};

}  // namespace kyr
