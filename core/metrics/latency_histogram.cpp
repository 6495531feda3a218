#include "metrics/latency_histogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kyr {

LatencyHistogram::LatencyHistogram(const LatencyHistogram& other) {
    *this = other;
}

LatencyHistogram& LatencyHistogram::operator=(const LatencyHistogram& other) {
    if (this == &other) {
        return *this;
    }
    for (std::size_t b = 0; b < kBlocks; ++b) {
        m_blocks[b] = other.m_blocks[b] ? std::make_unique<Block>(*other.m_blocks[b]) : nullptr;
    }
    m_count = other.m_count;
    m_sum = other.m_sum;
    m_max = other.m_max;
    return *this;
}

// Block 0 holds 0..1023 and block 1 1024..2047, one value a slot; block k >= 2
// holds [2^(k+9), 2^(k+10)) in 1024 slots of 2^(k-1) values each.
std::pair<std::size_t, std::size_t> LatencyHistogram::BucketOf(std::int64_t micros) {
    const auto v = static_cast<std::uint64_t>(std::clamp<std::int64_t>(micros, 0, kHighestMicros));
    if (v < kSlots) {
        return {0, static_cast<std::size_t>(v)};
    }
    const auto exponent = static_cast<std::size_t>(std::bit_width(v)) - 1;  // >= 10
    const std::size_t shift = exponent - 10;
    return {exponent - 9, static_cast<std::size_t>(v >> shift) - kSlots};
}

std::int64_t LatencyHistogram::HighestInBucket(std::size_t block, std::size_t slot) {
    if (block == 0) {
        return static_cast<std::int64_t>(slot);
    }
    const std::size_t shift = block - 1;
    return static_cast<std::int64_t>(((kSlots + slot + 1) << shift) - 1);
}

void LatencyHistogram::Record(std::int64_t micros, std::uint64_t times) {
    if (times == 0) {
        return;
    }
    const std::int64_t value = std::clamp<std::int64_t>(micros, 0, kHighestMicros);
    const auto [block, slot] = BucketOf(value);
    if (!m_blocks[block]) {
        m_blocks[block] = std::make_unique<Block>();
        m_blocks[block]->fill(0);
    }
    (*m_blocks[block])[slot] += times;
    m_count += times;
    m_sum += static_cast<std::uint64_t>(value) * times;
    m_max = std::max(m_max, value);
}

void LatencyHistogram::Merge(const LatencyHistogram& other) {
    for (std::size_t b = 0; b < kBlocks; ++b) {
        if (!other.m_blocks[b]) {
            continue;
        }
        if (!m_blocks[b]) {
            m_blocks[b] = std::make_unique<Block>(*other.m_blocks[b]);
            continue;
        }
        for (std::size_t s = 0; s < kSlots; ++s) {
            (*m_blocks[b])[s] += (*other.m_blocks[b])[s];
        }
    }
    m_count += other.m_count;
    m_sum += other.m_sum;
    m_max = std::max(m_max, other.m_max);
}

std::int64_t LatencyHistogram::ValueAt(double quantile) const {
    if (m_count == 0) {
        return 0;
    }
    const double q = std::clamp(quantile, 0.0, 1.0);
    // The rank in whole values; a tiny allowance keeps 0.999 * 1000 at 999.
    auto rank = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(m_count) - 1e-9));
    rank = std::clamp<std::uint64_t>(rank, 1, m_count);
    std::uint64_t seen = 0;
    for (std::size_t b = 0; b < kBlocks; ++b) {
        if (!m_blocks[b]) {
            continue;
        }
        for (std::size_t s = 0; s < kSlots; ++s) {
            seen += (*m_blocks[b])[s];
            if (seen >= rank) {
                return std::min(HighestInBucket(b, s), m_max);
            }
        }
    }
    return m_max;
}

bool LatencyHistogram::operator==(const LatencyHistogram& other) const {
    if (m_count != other.m_count || m_sum != other.m_sum || m_max != other.m_max) {
        return false;
    }
    for (std::size_t b = 0; b < kBlocks; ++b) {
        for (std::size_t s = 0; s < kSlots; ++s) {
            const std::uint64_t mine = m_blocks[b] ? (*m_blocks[b])[s] : 0;
            const std::uint64_t theirs = other.m_blocks[b] ? (*other.m_blocks[b])[s] : 0;
            if (mine != theirs) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace kyr
