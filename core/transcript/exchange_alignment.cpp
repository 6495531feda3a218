#include "transcript/exchange_alignment.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace kyr {
namespace {

using Keys = std::vector<std::string>;

// The edit path of a[a0, a0+n) against b[b0, b0+m) as steps (indices in the
// whole sequences), by Myers' greedy search. Each round d keeps the furthest
// x reached on every diagonal k = x - y; the rounds are kept for the walk
// back, so memory is O(d^2) with d <= n + m.
template <typename KeyA, typename KeyB>
std::vector<AlignedStep> MyersPath(const KeyA& a, std::size_t a0, std::size_t n, const KeyB& b,
                                   std::size_t b0, std::size_t m) {
    const auto max = static_cast<std::int32_t>(n + m);
    const auto N = static_cast<std::int32_t>(n);
    const auto M = static_cast<std::int32_t>(m);
    std::vector<std::int32_t> v(static_cast<std::size_t>(2 * max + 2), 0);
    const auto at = [&](std::int32_t k) -> std::int32_t& {
        return v[static_cast<std::size_t>(k + max + 1)];
    };
    std::vector<std::vector<std::int32_t>> rounds;
    std::int32_t found = -1;
    for (std::int32_t d = 0; d <= max && found < 0; ++d) {
        for (std::int32_t k = -d; k <= d; k += 2) {
            std::int32_t x =
                (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            std::int32_t y = x - k;
            while (x < N && y < M &&
                   a(a0 + static_cast<std::size_t>(x)) == b(b0 + static_cast<std::size_t>(y))) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= N && y >= M) {
                found = d;
                break;
            }
        }
        rounds.emplace_back(v.begin() + (max + 1 - d), v.begin() + (max + 2 + d));
    }
    // Walk back from (n, m) to (0, 0), then reverse.
    std::vector<AlignedStep> path;
    std::int32_t x = N;
    std::int32_t y = M;
    for (std::int32_t d = found; d > 0; --d) {
        const std::vector<std::int32_t>& prev = rounds[static_cast<std::size_t>(d - 1)];
        const auto before = [&](std::int32_t k) {
            return prev[static_cast<std::size_t>(k + d - 1)];
        };
        const std::int32_t k = x - y;
        const bool down = k == -d || (k != d && before(k - 1) < before(k + 1));
        const std::int32_t pk = down ? k + 1 : k - 1;
        const std::int32_t px = before(pk);
        const std::int32_t py = px - pk;
        while (x > px + (down ? 0 : 1) && y > py + (down ? 1 : 0)) {
            --x;
            --y;
            path.push_back({a0 + static_cast<std::size_t>(x), b0 + static_cast<std::size_t>(y)});
        }
        if (down) {
            --y;
            path.push_back({AlignedStep::kNone, b0 + static_cast<std::size_t>(y)});
        } else {
            --x;
            path.push_back({a0 + static_cast<std::size_t>(x), AlignedStep::kNone});
        }
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        path.push_back({a0 + static_cast<std::size_t>(x), b0 + static_cast<std::size_t>(y)});
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// The best pairing of a run's A and B indices (all of one key): as many
// pairs as can be, and of those the most alike, by the textbook table.
std::vector<AlignedStep> BestPairing(const std::vector<std::size_t>& xs,
                                     const std::vector<std::size_t>& ys,
                                     const std::function<bool(std::size_t, std::size_t)>& alike) {
    const std::size_t n = xs.size();
    const std::size_t m = ys.size();
    constexpr int kPair = 1 << 16;  // a pair counts before any likeness
    std::vector<std::vector<int>> f(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            const int both = f[i - 1][j - 1] + kPair + (alike(xs[i - 1], ys[j - 1]) ? 1 : 0);
            f[i][j] = std::max({f[i - 1][j], f[i][j - 1], both});
        }
    }
    std::vector<AlignedStep> path;
    std::size_t i = n;
    std::size_t j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 &&
            f[i][j] == f[i - 1][j - 1] + kPair + (alike(xs[i - 1], ys[j - 1]) ? 1 : 0)) {
            path.push_back({xs[--i], ys[--j]});
        } else if (j > 0 && (i == 0 || f[i][j] == f[i][j - 1])) {
            path.push_back({AlignedStep::kNone, ys[--j]});
        } else {
            path.push_back({xs[--i], AlignedStep::kNone});
        }
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

RunSettler::RunSettler(Alike alike, std::size_t maxRun)
    : alike_(std::move(alike)), maxRun_(maxRun) {}

void RunSettler::Add(const AlignedStep& step, const std::string& key,
                     std::vector<AlignedStep>& out) {
    if ((passing_ || !run_.empty()) && key != key_) {
        Settle(out);
    }
    if (passing_) {
        out.push_back(step);
        return;
    }
    if (run_.empty()) {
        key_ = key;
    }
    run_.push_back(step);
    countA_ += step.a != AlignedStep::kNone ? 1 : 0;
    countB_ += step.b != AlignedStep::kNone ? 1 : 0;
    if (countA_ > maxRun_ || countB_ > maxRun_) {
        out.insert(out.end(), run_.begin(), run_.end());
        run_.clear();
        passing_ = true;
    }
}

void RunSettler::End(std::vector<AlignedStep>& out) {
    Settle(out);
}

void RunSettler::Settle(std::vector<AlignedStep>& out) {
    std::vector<std::size_t> xs;
    std::vector<std::size_t> ys;
    bool oneSided = false;
    for (const AlignedStep& s : run_) {
        oneSided = oneSided || s.a == AlignedStep::kNone || s.b == AlignedStep::kNone;
        if (s.a != AlignedStep::kNone) {
            xs.push_back(s.a);
        }
        if (s.b != AlignedStep::kNone) {
            ys.push_back(s.b);
        }
    }
    if (oneSided && !xs.empty() && !ys.empty()) {
        const std::vector<AlignedStep> best = BestPairing(xs, ys, alike_);
        out.insert(out.end(), best.begin(), best.end());
    } else {
        out.insert(out.end(), run_.begin(), run_.end());
    }
    run_.clear();
    countA_ = 0;
    countB_ = 0;
    passing_ = false;
}

void SettleRunsOfEqualKeys(std::vector<AlignedStep>& steps, const Keys& a, const Keys& b,
                           const std::function<bool(std::size_t, std::size_t)>& alike,
                           std::size_t maxRun) {
    RunSettler settler(alike, maxRun);
    std::vector<AlignedStep> out;
    out.reserve(steps.size());
    for (const AlignedStep& s : steps) {
        settler.Add(s, s.a != AlignedStep::kNone ? a[s.a] : b[s.b], out);
    }
    settler.End(out);
    steps = std::move(out);
}

SequenceAligner::SequenceAligner(std::size_t window) : window_(std::max<std::size_t>(window, 2)) {}

// Keys before the next step's are in steps already.
void SequenceAligner::Forget() {
    while (firstA_ < i_ && !a_.empty()) {
        a_.pop_front();
        ++firstA_;
    }
    while (firstB_ < j_ && !b_.empty()) {
        b_.pop_front();
        ++firstB_;
    }
}

SequenceAligner::Wants SequenceAligner::Run(std::vector<AlignedStep>& out) {
    for (;;) {
        const std::size_t haveA = firstA_ + a_.size();
        const std::size_t haveB = firstB_ + b_.size();
        if (i_ == haveA && !endA_) {
            return Wants::A;
        }
        if (j_ == haveB && !endB_) {
            return Wants::B;
        }
        if (i_ == haveA && j_ == haveB) {
            return Wants::Nothing;
        }
        if (i_ < haveA && j_ < haveB && KeyA(i_) == KeyB(j_)) {
            out.push_back({i_++, j_++});
            Forget();
            continue;
        }
        // A window needs its keys, and one more to know it does not reach
        // the end, unless the side has ended.
        if (!endA_ && haveA <= i_ + window_) {
            return Wants::A;
        }
        if (!endB_ && haveB <= j_ + window_) {
            return Wants::B;
        }
        const std::size_t n = std::min(window_, haveA - i_);
        const std::size_t m = std::min(window_, haveB - j_);
        const bool toTheEnd = endA_ && endB_ && i_ + n == haveA && j_ + m == haveB;
        const std::vector<AlignedStep> path =
            MyersPath([this](std::size_t k) -> const std::string& { return KeyA(k); }, i_, n,
                      [this](std::size_t k) -> const std::string& { return KeyB(k); }, j_, m);
        // Away from the ends, keep only the first half: what lies near the
        // window's edge may pair better with keys the search has not seen.
        const std::size_t half = window_ / 2;
        std::size_t nextI = i_;
        std::size_t nextJ = j_;
        for (const AlignedStep& s : path) {
            const bool pastHalf = (s.a != AlignedStep::kNone && s.a >= i_ + half) ||
                                  (s.b != AlignedStep::kNone && s.b >= j_ + half);
            if (!toTheEnd && pastHalf) {
                break;  // the first step is never past it, so each round moves on
            }
            out.push_back(s);
            nextI = s.a != AlignedStep::kNone ? s.a + 1 : nextI;
            nextJ = s.b != AlignedStep::kNone ? s.b + 1 : nextJ;
        }
        i_ = nextI;
        j_ = nextJ;
        Forget();
    }
}

std::vector<AlignedStep> AlignSequences(const Keys& a, const Keys& b, std::size_t window) {
    SequenceAligner aligner(window);
    for (const std::string& k : a) {
        aligner.AddA(k);
    }
    for (const std::string& k : b) {
        aligner.AddB(k);
    }
    aligner.EndA();
    aligner.EndB();
    std::vector<AlignedStep> out;
    out.reserve(std::max(a.size(), b.size()));
    aligner.Run(out);
    return out;
}

}  // namespace kyr
