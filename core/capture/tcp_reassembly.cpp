#include "capture/tcp_reassembly.h"

#include <algorithm>

namespace kyr::capture {

void TcpReassembly::Start(std::uint32_t synSeq) {
    if (started_) {
        return;  // a retransmitted SYN
    }
    started_ = true;
    baseSeq_ = synSeq + 1;
    next_ = 0;
}

// Sequence numbers within 2 GiB before or after the next byte are taken as
// that near: TCP's own rule for telling old from new across a wrap.
std::uint64_t TcpReassembly::OffsetOf(std::uint32_t seq) const {
    const std::uint32_t nextSeq = baseSeq_ + static_cast<std::uint32_t>(next_);
    const auto delta = static_cast<std::int32_t>(seq - nextSeq);
    if (delta < 0 && static_cast<std::uint64_t>(-static_cast<std::int64_t>(delta)) > next_) {
        return 0;  // before the stream's start: all of it already given
    }
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(next_) + delta);
}

void TcpReassembly::Segment(std::uint32_t seq, std::string_view payload, std::uint32_t cutBytes,
                            std::int64_t timeUs) {
    if (payload.empty() && cutBytes == 0) {
        return;
    }
    if (!started_) {
        started_ = true;
        baseSeq_ = seq;
        next_ = 0;
    }
    const std::uint32_t nextSeq = baseSeq_ + static_cast<std::uint32_t>(next_);
    const auto delta = static_cast<std::int32_t>(seq - nextSeq);
    const std::uint64_t end = payload.size() + cutBytes;
    if (delta < 0) {
        const auto already = static_cast<std::uint64_t>(-static_cast<std::int64_t>(delta));
        if (already >= end) {
            return;  // a retransmission of bytes already given
        }
        // An overlap: only what is new.
        const std::uint64_t skipPayload = std::min<std::uint64_t>(already, payload.size());
        const std::uint64_t skipCut = already - skipPayload;
        Give(next_, payload.substr(skipPayload), static_cast<std::uint32_t>(cutBytes - skipCut),
             timeUs);
        return;
    }
    Give(next_ + static_cast<std::uint64_t>(delta), payload, cutBytes, timeUs);
}

void TcpReassembly::Give(std::uint64_t offset, std::string_view bytes, std::uint32_t cutBytes,
                         std::int64_t timeUs) {
    if (offset > next_) {
        Held& held = held_[offset];
        // Two early copies of the same start: keep the longer.
        if (bytes.size() + cutBytes > held.bytes.size() + held.cutBytes) {
            heldBytes_ += bytes.size();
            heldBytes_ -= held.bytes.size();
            held.bytes.assign(bytes);
            held.cutBytes = cutBytes;
            held.timeUs = timeUs;
        }
        if (heldBytes_ > kMaxHeldBytes) {
            SkipTo(held_.begin()->first, timeUs);
        }
        return;
    }
    if (!bytes.empty()) {
        sink_.bytes(bytes, timeUs);
    }
    next_ = offset + bytes.size();
    if (cutBytes > 0) {
        sink_.cut(cutBytes, timeUs);
        next_ += cutBytes;
    }
    Drain(timeUs);
}

// Gives out what was held and now follows on.
void TcpReassembly::Drain(std::int64_t timeUs) {
    while (!held_.empty() && held_.begin()->first <= next_) {
        auto node = held_.extract(held_.begin());
        heldBytes_ -= node.mapped().bytes.size();
        const std::uint64_t offset = node.key();
        Held& held = node.mapped();
        const std::uint64_t end = offset + held.bytes.size() + held.cutBytes;
        if (end <= next_) {
            continue;
        }
        // A piece that waited is given when it can be read, never earlier
        // than the bytes before it.
        const std::int64_t at = std::max(timeUs, held.timeUs);
        const std::uint64_t skip = next_ - offset;
        if (skip < held.bytes.size()) {
            sink_.bytes(std::string_view(held.bytes).substr(skip), at);
            next_ = offset + held.bytes.size();
        }
        if (end > next_) {
            sink_.cut(end - next_, at);
            next_ = end;
        }
    }
}

void TcpReassembly::SkipTo(std::uint64_t offset, std::int64_t timeUs) {
    if (offset > next_) {
        sink_.lost(offset - next_, timeUs);
        next_ = offset;
    }
    Drain(timeUs);
}

void TcpReassembly::Acknowledged(std::uint32_t ack, std::int64_t timeUs) {
    if (!started_) {
        return;
    }
    const std::uint64_t acked = OffsetOf(ack);
    // Only a gap with bytes after it is known lost here; a gap at the end may
    // still be filled by a segment the capture saw later than the ACK.
    if (!held_.empty() && held_.begin()->first <= acked) {
        SkipTo(held_.begin()->first, timeUs);
    }
}

void TcpReassembly::Finish(std::uint32_t finSeq, std::int64_t timeUs) {
    if (!started_) {
        return;
    }
    const std::uint64_t fin = OffsetOf(finSeq);
    while (!held_.empty() && held_.begin()->first < fin) {
        SkipTo(held_.begin()->first, timeUs);
    }
    SkipTo(fin, timeUs);
}

void TcpReassembly::Flush(std::int64_t timeUs) {
    while (!held_.empty()) {
        SkipTo(held_.begin()->first, timeUs);
    }
}

}  // namespace kyr::capture
