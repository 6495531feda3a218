#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kyr {

// The first line of a transcript.
struct TranscriptHeader {
    int version = 1;      // "kyr_transcript"
    std::string created;  // ISO 8601 UTC, e.g. "2026-03-05T09:07:03.120Z"
    std::string tool;     // "<program> <version>", e.g. "kyr record 0.0.25"
    std::string device;   // "<host>:<port>" of the device the session talked to
};

enum class Direction { Tx, Rx, Event };

// "tx", "rx" or "event".
std::string_view DirectionText(Direction d);

// One line after the header: bytes that went one way on one connection, or
// something that happened to the connection.
struct Record {
    std::uint64_t seq = 0;   // 1, 2, 3 ... in file order
    std::int64_t tUs = 0;    // microseconds since the first record (monotonic clock)
    std::string time;        // wall clock, ISO 8601 UTC with milliseconds
    std::uint64_t conn = 0;  // connection number, 1 for the first one
    Direction dir = Direction::Event;
    std::string data;   // tx/rx: the exact bytes (a tx copy has the password masked)
    std::string event;  // event: "connect", "connected", "closed by peer", "closed",
                        // or "error: <description>"
    // A connect event may name where it goes, "host:port"; empty when not.
    // (Initialized so that braced lists of the fields before it stay complete.)
    std::string peer = {};
};

// The event texts a recorder writes.
inline constexpr std::string_view kEventConnect = "connect";
inline constexpr std::string_view kEventConnected = "connected";
inline constexpr std::string_view kEventClosedByPeer = "closed by peer";
inline constexpr std::string_view kEventClosed = "closed";
inline constexpr std::string_view kEventErrorPrefix = "error: ";

}  // namespace kyr
