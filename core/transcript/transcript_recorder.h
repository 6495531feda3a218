#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "transcript/echo_masker.h"
#include "transcript/password_masker.h"
#include "transcript/record.h"

namespace kyr {

// Turns what happens on connections into numbered, timed records and hands
// each to a sink (a TranscriptWriter's Append, a list in memory, ...).
// seq counts from 1, t_us from the first record on a monotonic clock, time
// is the wall clock. tx bytes are masked per connection (PasswordMasker), so
// the sink never sees a password a request carries; rx bytes are masked
// where an answer carries one of those passwords back as it was sent
// (EchoMasker). Not thread-safe: one event loop drives it.
class TranscriptRecorder {
  public:
    using Sink = std::function<void(const Record&)>;
    struct Clock {
        std::function<std::int64_t()> monotonicUs;
        std::function<std::int64_t()> wallMs;
    };
    static Clock SystemClock();

    explicit TranscriptRecorder(Sink sink, Clock clock = SystemClock());

    // A fresh connection number: 1, 2, 3 ...
    std::uint64_t NewConnection();

    // Bytes sent to the device on conn. Bytes the masker holds back (the
    // part of a value's code unit that has come) go out with the next tx or
    // at EndConnection.
    void Tx(std::uint64_t conn, std::string_view bytes);
    // Bytes that arrived from the device, one call per arrival. A tail that
    // could begin a sent password goes out with the next arrival, or before
    // the next tx or event on conn.
    void Rx(std::uint64_t conn, std::string_view bytes);
    // "connect", "connected", "closed by peer", "closed", "error: ...".
    void Event(std::uint64_t conn, std::string_view text);
    // Writes what the masker still holds for conn and forgets the connection.
    // Call before the final "closed" event.
    void EndConnection(std::uint64_t conn);

    std::uint64_t RecordCount() const { return seq_; }

  private:
    void Emit(std::uint64_t conn, Direction dir, std::string data, std::string_view event);
    void FlushRx(std::uint64_t conn);

    Sink sink_;
    Clock clock_;
    std::uint64_t seq_ = 0;
    std::uint64_t lastConn_ = 0;
    std::int64_t firstUs_ = 0;
    std::int64_t lastUs_ = 0;
    // The time text of the last record: most records share their millisecond.
    std::int64_t lastWallMs_ = 0;
    std::string lastTime_;
    std::map<std::uint64_t, PasswordMasker> maskers_;
    EchoMasker echoes_;
};

}  // namespace kyr
