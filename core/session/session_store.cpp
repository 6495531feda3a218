#include "session/session_store.h"

#include <algorithm>
#include <utility>

namespace kyr {

std::size_t SessionStore::Weight(const Record& record) {
    // The bytes a record holds: what was on the wire, or its event text.
    return record.data.size() + record.event.size();
}

void SessionStore::Append(Record record) {
    m_bytes += Weight(record);
    m_records.push_back(std::move(record));
    while (m_records.size() > 1 &&
           (m_records.size() > m_bound.records || m_bytes > m_bound.bytes)) {
        DropOldest();
    }
}

std::optional<std::size_t> SessionStore::IndexOfSeq(std::uint64_t seq) const {
    // Numbers only grow from record to record (a live session counts 1, 2, 3;
    // a file may skip), so the place is found by halving.
    const auto at =
        std::lower_bound(m_records.begin(), m_records.end(), seq,
                         [](const Record& r, std::uint64_t wanted) { return r.seq < wanted; });
    if (at == m_records.end() || at->seq != seq) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(at - m_records.begin());
}

void SessionStore::Clear() {
    m_records.clear();
    m_bytes = 0;
    m_dropped = 0;
}

void SessionStore::DropOldest() {
    m_bytes -= Weight(m_records.front());
    m_records.pop_front();
    ++m_dropped;
}

}  // namespace kyr
