#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kyr {

// Latencies in whole microseconds, kept to 3 significant digits from 1 us to
// 1 hour: values below 2048 us exactly, larger ones in buckets no wider than
// 1/1024 of their value (log-linear, as HDR histograms do). Memory is bounded
// (at most 23 blocks of 1024 counts, made when first used, so a device whose
// answers all take 1 to 9 ms holds three), and two histograms merge exactly:
// the merged one is the one that would have recorded both series.
class LatencyHistogram {
  public:
    static constexpr std::int64_t kHighestMicros = 3'600'000'000;  // 1 hour
    static constexpr std::size_t kBlocks = 23;
    static constexpr std::size_t kSlots = 1024;

    LatencyHistogram() = default;
    LatencyHistogram(const LatencyHistogram& other);
    LatencyHistogram& operator=(const LatencyHistogram& other);
    LatencyHistogram(LatencyHistogram&&) noexcept = default;
    LatencyHistogram& operator=(LatencyHistogram&&) noexcept = default;

    // Negative values count as 0, values past 1 hour as 1 hour.
    void Record(std::int64_t micros, std::uint64_t times = 1);
    void Merge(const LatencyHistogram& other);

    std::uint64_t Count() const { return m_count; }
    std::uint64_t SumMicros() const { return m_sum; }
    std::int64_t MaxMicros() const { return m_max; }
    // The value below or at which a share q (0..1) of the recorded values
    // lie: the highest value of the bucket holding the value of rank
    // ceil(q * count), never above the largest value recorded. 0 when empty.
    std::int64_t ValueAt(double quantile) const;

    // The buckets in order: calls f(highest value of the bucket, its count)
    // for every bucket that holds values.
    template <typename F>
    void ForEachBucket(F&& f) const {
        for (std::size_t b = 0; b < kBlocks; ++b) {
            if (!m_blocks[b]) {
                continue;
            }
            for (std::size_t s = 0; s < kSlots; ++s) {
                if (const std::uint64_t n = (*m_blocks[b])[s]; n != 0) {
                    f(HighestInBucket(b, s), n);
                }
            }
        }
    }

    // The bucket that holds a value, as (block, slot), and its highest value.
    static std::pair<std::size_t, std::size_t> BucketOf(std::int64_t micros);
    static std::int64_t HighestInBucket(std::size_t block, std::size_t slot);

    // For a histogram rebuilt from its buckets (each value at its bucket's
    // top): the sum and the largest value as they were recorded.
    void SetSumAndMax(std::uint64_t sumMicros, std::int64_t maxMicros) {
        m_sum = sumMicros;
        m_max = maxMicros;
    }

    bool operator==(const LatencyHistogram& other) const;

  private:
    using Block = std::array<std::uint64_t, kSlots>;
    std::array<std::unique_ptr<Block>, kBlocks> m_blocks;
    std::uint64_t m_count = 0;
    std::uint64_t m_sum = 0;
    std::int64_t m_max = 0;
};

}  // namespace kyr
