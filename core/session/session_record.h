#pragma once

#include <cstdint>
#include <string>

namespace kyr {

// What one record of a session is about: bytes sent to the device, bytes
// received from it (one record per arrival), or a change of the link.
enum class RecordDirection { Tx, Rx, Event };

// One record of the console's session, as a transcript line holds it.
struct SessionRecord {
    std::uint64_t seq = 0;  // 1, 2, 3 ... in the order things happened
    std::int64_t tUs = 0;   // microseconds since the first record, monotonic
    std::string time;       // wall clock, ISO 8601 UTC with milliseconds
    int conn = 0;           // connection number, from 1
    RecordDirection dir = RecordDirection::Event;
    std::string data;   // tx or rx: the exact bytes (a login password masked)
    std::string event;  // event: connect, connected, closed by peer, closed, error: ...
};

// "tx", "rx" or "event".
const char* DirectionName(RecordDirection dir);

}  // namespace kyr
