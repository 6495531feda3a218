#include "session/answer_timing.h"

#include <cstdint>
#include <cstdio>

#include "link/intake_rules.h"
#include "session/record_text.h"
#include "transcript/http_stream_framer.h"

namespace kyr {
namespace {

// The record that opened the request's connection, where its arrivals
// begin to frame; the oldest record kept when that one was dropped.
std::size_t ConnectionStart(const SessionStore& store, std::size_t txIndex, std::size_t horizon) {
    const std::uint64_t conn = store.At(txIndex).conn;
    const std::size_t stop = txIndex > horizon ? txIndex - horizon : 0;
    for (std::size_t i = txIndex; i > stop; --i) {
        const Record& r = store.At(i - 1);
        if (r.conn == conn && r.dir == Direction::Event && r.event == kEventConnect) {
            return i - 1;
        }
    }
    return stop;
}

std::string Milliseconds(std::int64_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(us) / 1000.0);
    return text;
}

}  // namespace

std::optional<AnswerSpan> AnswerSpanFor(const SessionStore& store, std::size_t txIndex,
                                        std::size_t horizon) {
    const Record& request = store.At(txIndex);
    const std::string id = RecordIdOf(request);
    if (request.dir != Direction::Tx || id.empty()) {
        return std::nullopt;
    }
    // Answers come in the order of their requests: earlier requests with the
    // same id still unanswered when this one went out take the first answers
    // with that id after it.
    std::size_t waitingBefore = 0;
    HttpStreamFramer framer;
    constexpr std::size_t kNone = SIZE_MAX;
    std::size_t begun = kNone;  // where the message being framed began
    const std::size_t end = std::min(store.Size(), txIndex + 1 + horizon);
    for (std::size_t i = ConnectionStart(store, txIndex, horizon); i < end; ++i) {
        const Record& r = store.At(i);
        if (r.conn != request.conn) {
            continue;
        }
        if (r.dir == Direction::Tx && i < txIndex && RecordIdOf(r) == id) {
            ++waitingBefore;
        }
        if (r.dir != Direction::Rx || r.data.empty()) {
            continue;
        }
        std::size_t used = 0;
        for (const HttpStreamFramer::Message& m : framer.Feed(r.data)) {
            const std::size_t first = begun == kNone ? i : begun;
            begun = kNone;
            used = m.endInPiece;
            if (ResponseIdOf(m.head + "\r\n\r\n" + m.bodyStart) != id) {
                continue;
            }
            if (first < txIndex || waitingBefore > 0) {
                waitingBefore -= waitingBefore > 0 ? 1 : 0;  // an earlier request's
                continue;
            }
            return AnswerSpan{first, i};
        }
        if (begun == kNone && used < r.data.size()) {
            begun = i;  // the next message begins in this piece
        }
        if (framer.Lost()) {
            break;  // not HTTP any more: nothing later can be framed
        }
    }
    return std::nullopt;
}

std::string RoundTripText(const SessionStore& store, std::size_t txIndex) {
    const Record& request = store.At(txIndex);
    const std::string head = "Request " + RecordIdOf(request) + ": ";
    AnswerSpan span;
    if (const auto framed = AnswerSpanFor(store, txIndex)) {
        span = *framed;
    } else if (const auto naming = AnswerIndexFor(store, txIndex)) {
        // An answer that cannot be framed (no Content-Length, say) is still
        // timed to the arrival that names its id.
        span = AnswerSpan{*naming, *naming};
    } else {
        return head + "no answer with its id (yet)";
    }
    const Record& first = store.At(span.first);
    const Record& last = store.At(span.last);
    if (&first == &last) {
        return head + "answered by record " + std::to_string(first.seq) + " after " +
               Milliseconds(first.tUs - request.tUs) + " ms";
    }
    return head + "answered by records " + std::to_string(first.seq) + " to " +
           std::to_string(last.seq) + ", first byte after " +
           Milliseconds(first.tUs - request.tUs) + " ms, last byte after " +
           Milliseconds(last.tUs - request.tUs) + " ms";
}

}  // namespace kyr
