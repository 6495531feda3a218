#include "transcript/transcript_recorder.h"

#include <algorithm>
#include <utility>

#include "transcript/iso_time.h"

namespace kyr {

TranscriptRecorder::Clock TranscriptRecorder::SystemClock() {
    return {MonotonicUs, WallClockMs};
}

TranscriptRecorder::TranscriptRecorder(Sink sink, Clock clock)
    : sink_(std::move(sink)), clock_(std::move(clock)) {}

std::uint64_t TranscriptRecorder::NewConnection() {
    return ++lastConn_;
}

void TranscriptRecorder::Tx(std::uint64_t conn, std::string_view bytes) {
    FlushRx(conn);
    PasswordMasker& masker = maskers_[conn];
    std::string safe = masker.Feed(bytes);
    for (const SentSecret& secret : masker.TakeSecrets()) {
        echoes_.Learn(secret);
    }
    if (!safe.empty()) {
        Emit(conn, Direction::Tx, std::move(safe), {});
    }
}

void TranscriptRecorder::Rx(std::uint64_t conn, std::string_view bytes) {
    std::string safe = echoes_.Feed(conn, bytes);
    if (!safe.empty()) {
        Emit(conn, Direction::Rx, std::move(safe), {});
    }
}

void TranscriptRecorder::FlushRx(std::uint64_t conn) {
    std::string rest = echoes_.Flush(conn);
    if (!rest.empty()) {
        Emit(conn, Direction::Rx, std::move(rest), {});
    }
}

void TranscriptRecorder::Event(std::uint64_t conn, std::string_view text) {
    FlushRx(conn);
    Emit(conn, Direction::Event, {}, text);
}

void TranscriptRecorder::EndConnection(std::uint64_t conn) {
    const auto it = maskers_.find(conn);
    if (it != maskers_.end()) {
        std::string rest = it->second.Flush();
        for (const SentSecret& secret : it->second.TakeSecrets()) {
            echoes_.Learn(secret);
        }
        maskers_.erase(it);
        if (!rest.empty()) {
            Emit(conn, Direction::Tx, std::move(rest), {});
        }
    }
    FlushRx(conn);
}

void TranscriptRecorder::Emit(std::uint64_t conn, Direction dir, std::string data,
                              std::string_view event) {
    const std::int64_t now = clock_.monotonicUs();
    if (seq_ == 0) {
        firstUs_ = now;
    }
    // A clock that steps back (it should not) never makes t_us go back.
    lastUs_ = std::max(lastUs_, now - firstUs_);
    Record r;
    r.seq = ++seq_;
    r.tUs = lastUs_;
    const std::int64_t wallMs = clock_.wallMs();
    if (lastTime_.empty() || wallMs != lastWallMs_) {
        lastWallMs_ = wallMs;
        lastTime_ = IsoUtcMs(wallMs);
    }
    r.time = lastTime_;
    r.conn = conn;
    r.dir = dir;
    r.data = std::move(data);
    r.event = std::string(event);
    sink_(r);
}

}  // namespace kyr
