#include "session/session_store.h"

#include <algorithm>
#include <string>
#include <utility>

namespace kyr {
namespace {

// A text buffer may be used again for a text of its size or a little less:
// one much bigger (a long answer once kept there) would hold memory that the
// byte bound does not count.
bool FitsClosely(const std::string& buffer, std::size_t size) {
    return buffer.capacity() >= size && buffer.capacity() - size <= size / 8 + 32;
}

void CopyText(std::string& into, const std::string& from) {
    if (FitsClosely(into, from.size())) {
        into.assign(from);  // in the buffer it has, no allocation
    } else {
        std::string(from).swap(into);  // a buffer of the right size; the old one goes
    }
}

void CopyRecord(Record& into, const Record& from) {
    into.seq = from.seq;
    into.tUs = from.tUs;
    CopyText(into.time, from.time);
    into.conn = from.conn;
    into.dir = from.dir;
    CopyText(into.data, from.data);
    CopyText(into.event, from.event);
    CopyText(into.peer, from.peer);
}

}  // namespace

std::size_t SessionStore::Weight(const Record& record) {
    // The bytes a record holds: what was on the wire, or its event text.
    return record.data.size() + record.event.size() + record.peer.size();
}

std::size_t SessionStore::SlotOf(std::size_t index) const {
    const std::size_t slot = m_head + index;
    return slot < m_slots.size() ? slot : slot - m_slots.size();
}

void SessionStore::Append(const Record& record) {
    CopyRecord(NextSlot(), record);
    Kept();
}

void SessionStore::Append(Record&& record) {
    Record& slot = NextSlot();
    // Moved out first: a string moved into keeps its own buffer when the
    // new text is short, and that buffer may be big.
    const Record old = std::move(slot);
    slot = std::move(record);
    Kept();
}

Record& SessionStore::NextSlot() {
    if (m_count > 0 && m_count >= m_bound.records) {
        // Full by count: the oldest record goes and its slot takes the new one
        // (every slot is in use then, so the next one is the oldest's).
        m_bytes -= Weight(m_slots[m_head]);
        m_head = SlotOf(1);
        --m_count;
        ++m_dropped;
    } else if (m_count == m_slots.size()) {
        // Every slot is taken: one more at the end, with the oldest at the front.
        std::rotate(m_slots.begin(), m_slots.begin() + static_cast<std::ptrdiff_t>(m_head),
                    m_slots.end());
        m_head = 0;
        if (m_slots.size() == m_slots.capacity()) {
            // Grow as a vector would, but never past the bound.
            m_slots.reserve(std::min(std::max<std::size_t>(16, 2 * m_slots.size()),
                                     std::max<std::size_t>(m_bound.records, m_slots.size() + 1)));
        }
        m_slots.emplace_back();
    }
    return m_slots[SlotOf(m_count)];
}

void SessionStore::Kept() {
    m_bytes += Weight(m_slots[SlotOf(m_count)]);
    ++m_count;
    while (m_count > 1 && m_bytes > m_bound.bytes) {
        DropOldest();
    }
}

std::optional<std::size_t> SessionStore::IndexOfSeq(std::uint64_t seq) const {
    // Numbers only grow from record to record (a live session counts 1, 2, 3;
    // a file may skip), so the place is found by halving.
    std::size_t low = 0;
    std::size_t high = m_count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (At(middle).seq < seq) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == m_count || At(low).seq != seq) {
        return std::nullopt;
    }
    return low;
}

void SessionStore::Clear() {
    std::vector<Record>().swap(m_slots);
    m_head = 0;
    m_count = 0;
    m_bytes = 0;
    m_dropped = 0;
}

void SessionStore::DropOldest() {
    // Dropped for the byte bound: its texts' memory goes too, so that the
    // bound holds for what the store really keeps.
    const Record gone = std::move(m_slots[m_head]);
    m_bytes -= Weight(gone);
    m_head = SlotOf(1);
    --m_count;
    ++m_dropped;
}

}  // namespace kyr
