#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "session/session_store.h"

namespace kyr {

// Where the answer to a request lies among the records: the arrival that
// brought its first byte and the one that brought its last (the same one
// for an answer that came whole). Found by framing the connection's
// arrivals as HTTP messages (head, then Content-Length bytes), so a split
// answer is timed from its first byte to its last, not to the piece that
// happens to name the id, and an answer to an earlier request sent before
// it (pipelined) is passed over.
struct AnswerSpan {
    std::size_t first = 0;
    std::size_t last = 0;
};

// The answer to the request at txIndex: the first message on its
// connection that begins after the request and names its id. Nothing when
// there is none yet within `horizon` records, or the request has no id.
std::optional<AnswerSpan> AnswerSpanFor(const SessionStore& store, std::size_t txIndex,
                                        std::size_t horizon = 10'000);

// The line the Exchanges window shows for a request: "Request G1000:
// answered by record 4 after 0.412 ms", for a split answer "Request G1002:
// answered by records 12 to 15, first byte after 0.912 ms, last byte after
// 41.203 ms", else that no answer came (yet).
std::string RoundTripText(const SessionStore& store, std::size_t txIndex);

}  // namespace kyr
