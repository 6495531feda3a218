#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "transcript/record.h"

namespace kyr {

// The records of the running session kept in memory, within a bound: when a
// new record makes the store hold more records or more bytes than allowed,
// the oldest records go first, and the store counts how many went.
//
// The records sit in a ring of slots. Once the store holds as many records
// as its bound allows, a new record is copied into the slot of the oldest
// one, into that record's own text buffers when they fit it closely: a long
// session then frees and allocates nothing per record, so the heap between
// the many long-lived records does not slowly fill with holes that the
// program's short-lived allocations split and the next record cannot use.
class SessionStore {
  public:
    struct Bound {
        std::size_t records = 100'000;
        std::size_t bytes = std::size_t{512} * 1024 * 1024;
    };

    SessionStore() = default;
    explicit SessionStore(Bound bound) : m_bound(bound) {}

    // Keeps the record; the newest record is always kept, however big.
    void Append(const Record& record);
    void Append(Record&& record);
    void Clear();

    std::size_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // Index 0 is the oldest record still kept.
    const Record& At(std::size_t index) const { return m_slots[SlotOf(index)]; }
    const Record& Back() const { return At(m_count - 1); }
    std::size_t Bytes() const { return m_bytes; }
    std::uint64_t Dropped() const { return m_dropped; }
    // Records ever appended (kept + dropped).
    std::uint64_t Appended() const { return m_dropped + m_count; }
    Bound Limits() const { return m_bound; }
    // Where the record numbered seq is kept; none when it was dropped or never was.
    std::optional<std::size_t> IndexOfSeq(std::uint64_t seq) const;

  private:
    static std::size_t Weight(const Record& record);
    std::size_t SlotOf(std::size_t index) const;
    // The slot the next record goes into: the oldest record's when the
    // store is full by count (that record counted as dropped), else a free one.
    Record& NextSlot();
    void Kept();
    void DropOldest();

    Bound m_bound;
    std::vector<Record> m_slots;  // a ring: m_count records from m_head on
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    std::size_t m_bytes = 0;
    std::uint64_t m_dropped = 0;
};

}  // namespace kyr
