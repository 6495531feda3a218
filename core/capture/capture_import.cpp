#include "capture/capture_import.h"

#include <algorithm>

namespace kyr::capture {
namespace {

enum Kind { kTx, kRx, kEvent };

constexpr std::string_view kRequestStart = "POST /xmlrq";
// Bytes a connection may hold while it is not yet known to be the device's.
constexpr std::size_t kMaxUndecidedBytes = 1U << 20U;
// Connections tracked at once before those that only ever sent a SYN are
// dropped (a SYN flood in the capture must not take all memory).
constexpr std::size_t kMaxConnections = 65536;

bool StartsRequest(std::string_view bytes) {
    const std::size_t n = std::min(bytes.size(), kRequestStart.size());
    return bytes.substr(0, n) == kRequestStart.substr(0, n);
}

}  // namespace

struct CaptureImport::Device {
    Device(Sink sink, std::int64_t startUs)
        : nowUs(startUs),
          recorder(std::move(sink), TranscriptRecorder::Clock{[this] { return nowUs; },
                                                              [this] { return nowUs / 1000; }}) {}

    std::int64_t nowUs;
    TranscriptRecorder recorder;
};

struct CaptureImport::Connection {
    enum class Verdict { Unknown, Device, Other };
    struct Held {
        int kind;
        std::string bytes;
        std::int64_t timeUs;
    };

    Connection(CaptureImport& owner, Key k, std::uint64_t n)
        : key(std::move(k)),
          order(n),
          toServer(SinkFor(owner, kTx)),
          toClient(SinkFor(owner, kRx)) {}

    TcpReassembly::Sink SinkFor(CaptureImport& owner, int kind) {
        return TcpReassembly::Sink{
            [this, &owner, kind](std::string_view bytes, std::int64_t t) {
                if (kind == kTx && verdict == Verdict::Unknown) {
                    firstClientBytes.append(bytes.substr(0, kRequestStart.size()));
                    owner.Decide(*this, firstClientBytes);
                }
                owner.Emit(*this, kind, bytes, t);
            },
            [this, &owner](std::uint64_t n, std::int64_t t) {
                owner.stats_.lostBytes += n;
                owner.Emit(*this, kEvent, "error: capture lost " + std::to_string(n) + " bytes", t);
            },
            [this, &owner](std::uint64_t n, std::int64_t t) {
                owner.stats_.cutBytes += n;
                owner.Emit(*this, kEvent, "error: capture cut " + std::to_string(n) + " bytes", t);
            }};
    }

    const Endpoint& Server() const { return key.second; }

    Key key;
    std::uint64_t order;
    Verdict verdict = Verdict::Unknown;
    bool sawSyn = false;
    bool answered = false;
    bool clientFin = false;
    bool serverFin = false;
    bool done = false;
    Device* device = nullptr;
    std::uint64_t conn = 0;
    std::vector<Held> held;
    std::size_t heldBytes = 0;
    std::string firstClientBytes;
    TcpReassembly toServer;
    TcpReassembly toClient;
};

CaptureImport::CaptureImport(LinkType link, ImportOptions options, BeginDevice begin)
    : link_(link), options_(std::move(options)), begin_(std::move(begin)) {}

CaptureImport::~CaptureImport() = default;

bool CaptureImport::IsControlPort(std::uint16_t port) const {
    return std::find(options_.ports.begin(), options_.ports.end(), port) != options_.ports.end();
}

void CaptureImport::Packet(std::int64_t timeUs, std::string_view captured) {
    ++stats_.packets;
    lastTimeUs_ = std::max(lastTimeUs_, timeUs);
    const DecodedPacket packet = DecodePacket(link_, captured);
    switch (packet.status) {
        case DecodeStatus::NotTcp:
            ++stats_.notTcp;
            return;
        case DecodeStatus::Fragment:
            ++stats_.fragments;
            return;
        case DecodeStatus::Malformed:
            if (stats_.malformed++ == 0) {
                stats_.firstMalformedPacket = stats_.packets;
                stats_.firstMalformedProblem = packet.problem;
            }
            return;
        case DecodeStatus::Tcp:
            break;
    }
    ++stats_.tcpSegments;
    const TcpSegment& s = packet.segment;
    bool fromClient = false;
    Connection* c = Find(s, fromClient);
    if (c != nullptr && s.syn && !s.ackFlag && fromClient && (c->clientFin || c->serverFin)) {
        // The same ports again: a new connection after the old one ended.
        Close(*c, timeUs);
        Forget(c->key);
        c = nullptr;
    }
    if (c == nullptr) {
        c = Open(s, fromClient);
        if (c == nullptr) {
            return;
        }
    }
    Handle(*c, s, fromClient, timeUs);
    if (c->done) {
        Forget(c->key);
    }
}

CaptureImport::Connection* CaptureImport::Find(const TcpSegment& s, bool& fromClient) {
    if (auto it = connections_.find(Key{s.from, s.to}); it != connections_.end()) {
        fromClient = true;
        return it->second.get();
    }
    if (auto it = connections_.find(Key{s.to, s.from}); it != connections_.end()) {
        fromClient = false;
        return it->second.get();
    }
    return nullptr;
}

CaptureImport::Connection* CaptureImport::Open(const TcpSegment& s, bool& fromClient) {
    if (s.rst) {
        return nullptr;  // the end of a connection the capture did not see
    }
    if (s.syn) {
        fromClient = !s.ackFlag;
    } else if (IsControlPort(s.to.port) || knownServers_.count(s.to) != 0) {
        fromClient = true;
    } else if (IsControlPort(s.from.port) || knownServers_.count(s.from) != 0) {
        fromClient = false;
    } else {
        // A capture that starts inside a connection: an answer's first bytes
        // tell the server's side.
        fromClient = !s.payload.starts_with("HTTP/");
    }
    Key key = fromClient ? Key{s.from, s.to} : Key{s.to, s.from};
    if (connections_.size() >= kMaxConnections) {
        DropHalfOpen();
    }
    auto made = std::make_unique<Connection>(*this, key, ++order_);
    Connection* c = made.get();
    connections_.emplace(std::move(key), std::move(made));
    return c;
}

void CaptureImport::Handle(Connection& c, const TcpSegment& s, bool fromClient,
                           std::int64_t timeUs) {
    TcpReassembly& mine = fromClient ? c.toServer : c.toClient;
    TcpReassembly& theirs = fromClient ? c.toClient : c.toServer;
    if (s.syn) {
        mine.Start(s.seq);
        if (fromClient && !s.ackFlag && !c.sawSyn) {
            c.sawSyn = true;
            Emit(c, kEvent, kEventConnect, timeUs);
        } else if (!fromClient && !c.answered) {
            c.answered = true;
            Emit(c, kEvent, kEventConnected, timeUs);
        }
    }
    // Anything but the client's own SYN shows the connection is there.
    if (!fromClient || !s.syn) {
        c.answered = true;
    }
    if (c.verdict == Connection::Verdict::Unknown && c.answered &&
        (IsControlPort(c.Server().port) || knownServers_.count(c.Server()) != 0)) {
        Decide(c, {});
    }
    if (s.ackFlag) {
        theirs.Acknowledged(s.ack, timeUs);
    }
    const std::uint32_t dataSeq = s.seq + (s.syn ? 1U : 0U);
    mine.Segment(dataSeq, s.payload, s.cutBytes, timeUs);
    if (s.fin) {
        mine.Finish(dataSeq + static_cast<std::uint32_t>(s.payload.size()) + s.cutBytes, timeUs);
        bool& fin = fromClient ? c.clientFin : c.serverFin;
        if (!fin) {
            fin = true;
            if (c.clientFin && c.serverFin) {
                Close(c, timeUs);
            } else if (!fromClient) {
                Emit(c, kEvent, kEventClosedByPeer, timeUs);
            }
        }
    }
    if (s.rst && !c.done) {
        if (!fromClient && !c.clientFin && !c.serverFin) {
            Emit(c, kEvent, kEventClosedByPeer, timeUs);
        }
        Close(c, timeUs);
    }
}

void CaptureImport::Decide(Connection& c, std::string_view firstClientBytes) {
    using Verdict = Connection::Verdict;
    if (c.verdict != Verdict::Unknown) {
        return;
    }
    Verdict verdict = Verdict::Unknown;
    if (IsControlPort(c.Server().port) || knownServers_.count(c.Server()) != 0) {
        verdict = Verdict::Device;
    } else if (!firstClientBytes.empty()) {
        if (!StartsRequest(firstClientBytes)) {
            verdict = Verdict::Other;
        } else if (firstClientBytes.size() >= kRequestStart.size()) {
            verdict = Verdict::Device;
        }
    }
    if (verdict == Verdict::Device && options_.device && c.Server().Text() != *options_.device) {
        verdict = Verdict::Other;
    }
    if (verdict == Verdict::Unknown) {
        return;
    }
    c.verdict = verdict;
    if (verdict == Verdict::Other) {
        ++stats_.otherConnections;
        c.held.clear();
        return;
    }
    knownServers_.insert(c.Server());
    const std::int64_t firstUs = c.held.empty() ? lastTimeUs_ : c.held.front().timeUs;
    c.device = &DeviceFor(c.Server(), firstUs);
    c.conn = c.device->recorder.NewConnection();
    std::vector<Connection::Held> held;
    held.swap(c.held);
    for (const Connection::Held& h : held) {
        Emit(c, h.kind, h.bytes, h.timeUs);
    }
}

CaptureImport::Device& CaptureImport::DeviceFor(const Endpoint& server, std::int64_t timeUs) {
    auto& slot = devices_[server];
    if (!slot) {
        slot = std::make_unique<Device>(begin_(server, timeUs), timeUs);
    }
    return *slot;
}

void CaptureImport::Emit(Connection& c, int kind, std::string_view bytes, std::int64_t timeUs) {
    switch (c.verdict) {
        case Connection::Verdict::Other:
            return;
        case Connection::Verdict::Unknown:
            c.heldBytes += bytes.size();
            if (c.heldBytes > kMaxUndecidedBytes) {
                c.verdict = Connection::Verdict::Other;
                ++stats_.otherConnections;
                c.held.clear();
                return;
            }
            c.held.push_back({kind, std::string(bytes), timeUs});
            return;
        case Connection::Verdict::Device:
            break;
    }
    Device& d = *c.device;
    // Capture times may step back a little (several interfaces, several
    // CPUs); a transcript's never do.
    d.nowUs = std::max(d.nowUs, timeUs);
    switch (kind) {
        case kTx:
            d.recorder.Tx(c.conn, bytes);
            break;
        case kRx:
            d.recorder.Rx(c.conn, bytes);
            break;
        default:
            d.recorder.Event(c.conn, bytes);
            break;
    }
}

void CaptureImport::Close(Connection& c, std::int64_t timeUs) {
    if (c.done) {
        return;
    }
    c.toServer.Flush(timeUs);
    c.toClient.Flush(timeUs);
    c.done = true;
    if (c.verdict == Connection::Verdict::Device) {
        c.device->recorder.EndConnection(c.conn);
        Emit(c, kEvent, kEventClosed, timeUs);
    } else if (c.verdict == Connection::Verdict::Unknown) {
        if (c.answered) {
            ++stats_.otherConnections;
        } else {
            ++stats_.unansweredAttempts;
        }
    }
}

void CaptureImport::Forget(const Key& key) {
    connections_.erase(key);
}

void CaptureImport::DropHalfOpen() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        const Connection& c = *it->second;
        if (c.verdict == Connection::Verdict::Unknown && !c.answered) {
            ++stats_.unansweredAttempts;
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void CaptureImport::Finish() {
    std::vector<Connection*> open;
    for (auto& [key, c] : connections_) {
        open.push_back(c.get());
    }
    std::sort(open.begin(), open.end(),
              [](const Connection* a, const Connection* b) { return a->order < b->order; });
    for (Connection* c : open) {
        if (c->clientFin || c->verdict != Connection::Verdict::Device) {
            Close(*c, lastTimeUs_);
        } else {
            // Still open when the capture ended: what it holds, no close.
            c->toServer.Flush(lastTimeUs_);
            c->toClient.Flush(lastTimeUs_);
            c->device->recorder.EndConnection(c->conn);
        }
    }
    connections_.clear();
}

}  // namespace kyr::capture
