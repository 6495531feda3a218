#include "session/session_store.h"

#include <utility>

namespace kyr {

const char* DirectionName(RecordDirection dir) {
    switch (dir) {
        case RecordDirection::Tx:
            return "tx";
        case RecordDirection::Rx:
            return "rx";
        case RecordDirection::Event:
            return "event";
    }
    return "event";
}

std::size_t SessionStore::Weight(const SessionRecord& record) {
    // The bytes a record holds: what was on the wire, or its event text.
    return record.data.size() + record.event.size();
}

void SessionStore::Append(SessionRecord record) {
    m_bytes += Weight(record);
    m_records.push_back(std::move(record));
    while (m_records.size() > 1 &&
           (m_records.size() > m_bound.records || m_bytes > m_bound.bytes)) {
        DropOldest();
    }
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
