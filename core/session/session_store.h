#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "transcript/record.h"

namespace kyr {

// The records of the running session kept in memory, within a bound: when a
// new record makes the store hold more records or more bytes than allowed,
// the oldest records go first, and the store counts how many went.
class SessionStore {
  public:
    struct Bound {
        std::size_t records = 100'000;
        std::size_t bytes = std::size_t{512} * 1024 * 1024;
    };

    SessionStore() = default;
    explicit SessionStore(Bound bound) : m_bound(bound) {}

    // Keeps the record; the newest record is always kept, however big.
    void Append(Record record);
    void Clear();

    std::size_t Size() const { return m_records.size(); }
    bool Empty() const { return m_records.empty(); }
    // Index 0 is the oldest record still kept.
    const Record& At(std::size_t index) const { return m_records[index]; }
    const Record& Back() const { return m_records.back(); }
    std::size_t Bytes() const { return m_bytes; }
    std::uint64_t Dropped() const { return m_dropped; }
    // Records ever appended (kept + dropped).
    std::uint64_t Appended() const { return m_dropped + m_records.size(); }
    Bound Limits() const { return m_bound; }
    // Where the record numbered seq is kept; none when it was dropped or never was.
    std::optional<std::size_t> IndexOfSeq(std::uint64_t seq) const;

  private:
    static std::size_t Weight(const Record& record);
    void DropOldest();

    Bound m_bound;
    std::deque<Record> m_records;
    std::size_t m_bytes = 0;
    std::uint64_t m_dropped = 0;
};

}  // namespace kyr
