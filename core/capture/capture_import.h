#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "capture/packet_decoder.h"
#include "capture/tcp_reassembly.h"
#include "transcript/record.h"
#include "transcript/transcript_recorder.h"

namespace kyr::capture {

struct ImportOptions {
    // Connections to these server ports are the device's, and so is any
    // connection whose first bytes from the client are "POST /xmlrq".
    std::vector<std::uint16_t> ports{80, 8080};
    // Only this device ("host:port", as Endpoint::Text writes it), when set.
    std::optional<std::string> device;
};

// What the import left out or found wrong, for the summary it prints.
struct ImportStats {
    std::uint64_t packets = 0;
    std::uint64_t tcpSegments = 0;
    std::uint64_t notTcp = 0;
    std::uint64_t fragments = 0;
    std::uint64_t malformed = 0;
    std::uint64_t firstMalformedPacket = 0;  // 1-based
    std::string firstMalformedProblem;
    std::uint64_t unansweredAttempts = 0;  // SYNs the capture saw no answer to
    std::uint64_t otherConnections = 0;    // TCP connections that are not the device's
    std::uint64_t lostBytes = 0;
    std::uint64_t cutBytes = 0;
};

// Turns a capture's packets into one transcript segment per device: tx and rx
// records of each captured segment's payload in sequence order, the capture's
// own times, connect/connected/closed events from SYN, FIN and RST, missing
// bytes as "error: capture lost N bytes" or "error: capture cut N bytes"
// events, and passwords masked as every recorder masks them.
//
// The records of a device go to the sink that `begin` returns when the
// device's first connection is known; the caller keeps each device's records
// apart (a capture interleaves devices in time).
class CaptureImport {
  public:
    using Sink = TranscriptRecorder::Sink;
    using BeginDevice = std::function<Sink(const Endpoint& device, std::int64_t firstTimeUs)>;

    CaptureImport(LinkType link, ImportOptions options, BeginDevice begin);
    ~CaptureImport();
    CaptureImport(const CaptureImport&) = delete;
    CaptureImport& operator=(const CaptureImport&) = delete;

    // One captured packet: its capture time (microseconds since 1970) and
    // the bytes the capture holds of it.
    void Packet(std::int64_t timeUs, std::string_view captured);
    // The capture ended: connections still open give out what they hold.
    void Finish();

    const ImportStats& Stats() const { return stats_; }

  private:
    struct Device;
    struct Connection;
    using Key = std::pair<Endpoint, Endpoint>;  // client, server

    Connection* Find(const TcpSegment& s, bool& fromClient);
    Connection* Open(const TcpSegment& s, bool& fromClient);
    void Handle(Connection& c, const TcpSegment& s, bool fromClient, std::int64_t timeUs);
    void Decide(Connection& c, std::string_view firstClientBytes);
    void Emit(Connection& c, int kind, std::string_view bytes, std::int64_t timeUs);
    void Close(Connection& c, std::int64_t timeUs);
    void Forget(const Key& key);
    void DropHalfOpen();
    Device& DeviceFor(const Endpoint& server, std::int64_t timeUs);
    bool IsControlPort(std::uint16_t port) const;

    LinkType link_;
    ImportOptions options_;
    BeginDevice begin_;
    ImportStats stats_;
    std::int64_t lastTimeUs_ = 0;
    std::uint64_t order_ = 0;
    std::map<Key, std::unique_ptr<Connection>> connections_;
    std::map<Endpoint, std::unique_ptr<Device>> devices_;
    std::set<Endpoint> knownServers_;
};

}  // namespace kyr::capture
