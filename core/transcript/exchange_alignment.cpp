#include "transcript/exchange_alignment.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kyr {
namespace {

using Keys = std::vector<std::string>;

// The edit path of a[a0, a0+n) against b[b0, b0+m) as steps (indices in the
// whole sequences), by Myers' greedy search. Each round d keeps the furthest
// x reached on every diagonal k = x - y; the rounds are kept for the walk
// back, so memory is O(d^2) with d <= n + m.
std::vector<AlignedStep> MyersPath(const Keys& a, std::size_t a0, std::size_t n, const Keys& b,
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
                   a[a0 + static_cast<std::size_t>(x)] == b[b0 + static_cast<std::size_t>(y)]) {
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

}  // namespace

std::vector<AlignedStep> AlignSequences(const Keys& a, const Keys& b, std::size_t window) {
    window = std::max<std::size_t>(window, 2);
    std::vector<AlignedStep> out;
    out.reserve(std::max(a.size(), b.size()));
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            out.push_back({i++, j++});
            continue;
        }
        const std::size_t n = std::min(window, a.size() - i);
        const std::size_t m = std::min(window, b.size() - j);
        const bool toTheEnd = i + n == a.size() && j + m == b.size();
        const std::vector<AlignedStep> path = MyersPath(a, i, n, b, j, m);
        // Away from the ends, keep only the first half: what lies near the
        // window's edge may pair better with keys the search has not seen.
        const std::size_t half = window / 2;
        std::size_t nextI = i;
        std::size_t nextJ = j;
        for (const AlignedStep& s : path) {
            const bool pastHalf = (s.a != AlignedStep::kNone && s.a >= i + half) ||
                                  (s.b != AlignedStep::kNone && s.b >= j + half);
            if (!toTheEnd && pastHalf) {
                break;  // the first step is never past it, so each round moves on
            }
            out.push_back(s);
            nextI = s.a != AlignedStep::kNone ? s.a + 1 : nextI;
            nextJ = s.b != AlignedStep::kNone ? s.b + 1 : nextJ;
        }
        i = nextI;
        j = nextJ;
    }
    return out;
}

}  // namespace kyr
