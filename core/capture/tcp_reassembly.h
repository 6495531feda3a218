#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace kyr::capture {

// One direction of a captured TCP connection put back in sequence order.
// Bytes come out exactly once, in order, each captured segment's payload as
// one piece (its own arrival boundary); a retransmitted or overlapping
// segment gives only the bytes not given before, a segment that came early
// waits for the bytes before it. Bytes the capture never held are never
// invented: where they are missing the sink is told how many (a lost
// segment, or a packet the capture cut at its snapshot length) and the bytes
// after them follow.
//
// Sequence numbers are 32 bits and wrap; offsets here are 64-bit counts from
// the first byte of the stream, so a wrap is just the next byte.
class TcpReassembly {
  public:
    struct Sink {
        std::function<void(std::string_view bytes, std::int64_t timeUs)> bytes;
        std::function<void(std::uint64_t count, std::int64_t timeUs)> lost;  // never captured
        std::function<void(std::uint64_t count, std::int64_t timeUs)> cut;   // cut by snaplen
    };

    // Segments held out of order beyond this many bytes are given up on: the
    // gap before the first of them is reported lost and the stream goes on.
    static constexpr std::size_t kMaxHeldBytes = 16U << 20U;

    explicit TcpReassembly(Sink sink) : sink_(std::move(sink)) {}

    // The SYN's sequence number: the stream's first byte is seq + 1.
    void Start(std::uint32_t synSeq);
    // A segment's payload at sequence number seq; cutBytes more were sent
    // than captured. The first segment of a stream whose SYN was not captured
    // starts it.
    void Segment(std::uint32_t seq, std::string_view payload, std::uint32_t cutBytes,
                 std::int64_t timeUs);
    // The other side acknowledged everything before ack: bytes before it that
    // are still missing will not come (the receiver had them, the capture not).
    void Acknowledged(std::uint32_t ack, std::int64_t timeUs);
    // The FIN at seq: nothing follows it; whatever is missing before it is lost.
    void Finish(std::uint32_t finSeq, std::int64_t timeUs);
    // The capture ended (or the connection was reset): what is held is given
    // out, with the gaps before it reported lost.
    void Flush(std::int64_t timeUs);

    bool Started() const { return started_; }
    std::uint64_t Next() const { return next_; }

  private:
    struct Held {
        std::string bytes;
        std::uint32_t cutBytes = 0;
        std::int64_t timeUs = 0;
    };

    std::uint64_t OffsetOf(std::uint32_t seq) const;
    void Give(std::uint64_t offset, std::string_view bytes, std::uint32_t cutBytes,
              std::int64_t timeUs);
    void Drain(std::int64_t timeUs);
    void SkipTo(std::uint64_t offset, std::int64_t timeUs);

    Sink sink_;
    bool started_ = false;
    std::uint32_t baseSeq_ = 0;  // the sequence number of offset 0
    std::uint64_t next_ = 0;     // the offset of the next byte to give out
    std::map<std::uint64_t, Held> held_;
    std::size_t heldBytes_ = 0;
};

}  // namespace kyr::capture
