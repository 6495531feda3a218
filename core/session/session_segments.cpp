#include "session/session_segments.h"

namespace kyr {
namespace {

bool IsConnectNaming(const Record& record) {
    return record.dir == Direction::Event && record.event == kEventConnect && !record.peer.empty();
}

}  // namespace

std::optional<TranscriptHeader> SegmentCutter::Begins(const Record& record) {
    if (!m_started) {
        m_started = true;
        if (IsConnectNaming(record)) {
            m_header.device = record.peer;
        }
        return m_header;
    }
    if (!IsConnectNaming(record) || record.peer == m_header.device) {
        return std::nullopt;
    }
    m_header.created = record.time;
    m_header.device = record.peer;
    m_rebased = true;
    m_seqBase = record.seq - 1;
    m_tBase = record.tUs;
    m_connBase = record.conn == 0 ? 0 : record.conn - 1;
    return m_header;
}

void SegmentCutter::Renumber(Record& record) const {
    if (!m_rebased) {
        return;
    }
    record.seq -= m_seqBase;
    record.tUs -= m_tBase;
    // 0 is "no connection yet" and stays so; a record cannot name a
    // connection from before its segment, but if one did it gets 0 too.
    record.conn = record.conn > m_connBase ? record.conn - m_connBase : 0;
}

std::string DeviceText(const std::string& host, std::int64_t port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace kyr
