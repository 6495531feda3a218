#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "transcript/record.h"

namespace kyr {

// A console session cut into transcript segments, one per device: a new
// segment begins where the session connects to a device other than the one
// before (a connect event whose peer differs), with a header naming that
// device, and its records numbered from its own start (seq from 1, t_us from
// 0, conn from 1). Reconnecting to the same device stays in the segment. The
// first segment keeps the session's own numbers, so a session that talks to
// one device is written exactly as it was recorded.
class SegmentCutter {
  public:
    // first: the header of the first segment (its device is replaced by the
    // peer of a first record that is a connect naming one).
    explicit SegmentCutter(TranscriptHeader first) : m_header(std::move(first)) {}

    // The header when `record` begins a segment; nothing otherwise. Feed
    // every record in order.
    std::optional<TranscriptHeader> Begins(const Record& record);
    // Whether records of the current segment need Renumber.
    bool Renumbers() const { return m_rebased; }
    // The record's numbers made its segment's.
    void Renumber(Record& record) const;

  private:
    TranscriptHeader m_header;
    bool m_started = false;
    bool m_rebased = false;
    std::uint64_t m_seqBase = 0;
    std::int64_t m_tBase = 0;
    std::uint64_t m_connBase = 0;
};

// "host:port", an IPv6 address in brackets ("[::1]:8080"): a device as a
// header and a connect event name it.
std::string DeviceText(const std::string& host, std::int64_t port);

}  // namespace kyr
