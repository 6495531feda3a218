#include "capture/capture_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/pcap_file.h"
#include "packet_builder.h"

namespace kyr::capture {
namespace {

using test::Ipv4Tcp;
using test::kAck;
using test::kFin;
using test::kRst;
using test::kSyn;

// The request and answer make_captures.py puts in its captures, written out;
// the password comes out masked.
const std::string kRequest =
    "POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Length: 61\r\n\r\n"
    "<request id=\"G1000\"><user name=\"Admin\" password=\"secret\" /></request>";
const std::string kMaskedRequest =
    "POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Length: 61\r\n\r\n"
    "<request id=\"G1000\"><user name=\"Admin\" password=\"******\" /></request>";
const std::string kAnswer =
    "HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n"
    "<response id=\"G1000\" status=\"ok\"><session sid=\"7\"/></response>";

// What a device's segment holds: "tx BYTES", "rx BYTES" or "event TEXT" a record.
struct Segment {
    std::string device;
    std::vector<std::string> records;
    std::vector<std::int64_t> times;
};

struct Imported {
    std::vector<Segment> segments;
    ImportStats stats;
    std::string error;
};

std::string Describe(const Record& r) {
    switch (r.dir) {
        case Direction::Tx:
            return "tx " + r.data;
        case Direction::Rx:
            return "rx " + r.data;
        case Direction::Event:
            break;
    }
    return "event " + r.event;
}

CaptureImport::BeginDevice Collect(std::vector<Segment>& segments) {
    return [&segments](const Endpoint& device, std::int64_t) {
        segments.push_back({device.Text(), {}, {}});
        const std::size_t i = segments.size() - 1;
        return [&segments, i](const Record& r) {
            segments[i].records.push_back(Describe(r));
            segments[i].times.push_back(r.tUs);
        };
    };
}

Imported ImportFile(const std::string& name, ImportOptions options = {}) {
    Imported result;
    const auto file = PcapFile::Open(std::string(KYR_FIXTURES_DIR) + "/" + name, result.error);
    if (!file) {
        return result;
    }
    const auto link = LinkTypeOfDlt(file->Dlt());
    if (!link) {
        result.error = "link type " + file->DltText();
        return result;
    }
    CaptureImport import(*link, std::move(options), Collect(result.segments));
    PcapFile::Packet packet;
    std::string error;
    while (file->Next(packet, error) == PcapFile::Step::Packet) {
        import.Packet(packet.timeUs, packet.bytes);
    }
    result.error = error;
    import.Finish();
    result.stats = import.Stats();
    return result;
}

std::vector<std::string> Exchange(const std::string& tx, const std::string& rx) {
    return {"event connect", "event connected", "tx " + tx, "rx " + rx, "event closed"};
}

TEST(CaptureImportTest, EveryLinkTypeGivesTheSameExchange) {
    for (const char* name : {"null_loopback.pcap", "raw_ip.pcap", "wrap.pcap"}) {
        const Imported got = ImportFile(name);
        ASSERT_EQ(got.segments.size(), 1u) << name << ": " << got.error;
        EXPECT_EQ(got.segments[0].device, "127.0.0.1:8080") << name;
        if (std::string(name) == "wrap.pcap") {
            // The request came in two pieces across the wrap of the sequence numbers.
            EXPECT_EQ(got.segments[0].records,
                      (std::vector<std::string>{
                          "event connect", "event connected", "tx " + kMaskedRequest.substr(0, 30),
                          "tx " + kMaskedRequest.substr(30), "rx " + kAnswer, "event closed"}));
        } else {
            EXPECT_EQ(got.segments[0].records, Exchange(kMaskedRequest, kAnswer)) << name;
        }
    }
    const Imported v6 = ImportFile("cooked_v2_ipv6.pcap");
    ASSERT_EQ(v6.segments.size(), 1u) << v6.error;
    EXPECT_EQ(v6.segments[0].device, "[::1]:8080");
    EXPECT_EQ(v6.segments[0].records, Exchange(kMaskedRequest, kAnswer));
}

// Packets 4-7 bring the request as A, C, B, A again; of the answer's three
// pieces the capture lost the second, which the client's ACK shows was sent.
TEST(CaptureImportTest, RetransmittedEarlyAndLostSegmentsAreRepaired) {
    const std::vector<std::string> expected = {
        "event connect",
        "event connected",
        "tx " + kMaskedRequest.substr(0, 40),
        "tx " + kMaskedRequest.substr(40, 50),
        "tx " + kMaskedRequest.substr(90),
        "rx " + kAnswer.substr(0, 30),
        "event error: capture lost 20 bytes",
        "rx " + kAnswer.substr(50),
        "event closed",
    };
    for (const char* name : {"repair.pcap", "repair.pcapng"}) {
        const Imported got = ImportFile(name);
        ASSERT_EQ(got.segments.size(), 1u) << name << ": " << got.error;
        EXPECT_EQ(got.segments[0].records, expected) << name;
        EXPECT_EQ(got.stats.lostBytes, 20u);
        // C waited for B and is given with it, at B's time: times never go back.
        const std::vector<std::int64_t>& t = got.segments[0].times;
        EXPECT_TRUE(std::is_sorted(t.begin(), t.end())) << name;
        EXPECT_EQ(t[4], t[3]) << name;
    }
}

TEST(CaptureImportTest, BytesCutAtTheSnapshotLengthAreCountedNotInvented) {
    const Imported got = ImportFile("snaplen_vlan.pcap");
    ASSERT_EQ(got.segments.size(), 1u) << got.error;
    EXPECT_EQ(got.segments[0].records,
              (std::vector<std::string>{
                  "event connect", "event connected", "tx " + kRequest.substr(0, 70),
                  "event error: capture cut 65 bytes", "rx " + kAnswer.substr(0, 70),
                  "event error: capture cut 31 bytes", "event closed"}));
}

TEST(CaptureImportTest, ACaptureCutMidPacketKeepsThePacketsBefore) {
    const Imported got = ImportFile("truncated.pcap");
    EXPECT_NE(got.error.find("truncated"), std::string::npos) << got.error;
    ASSERT_EQ(got.segments.size(), 1u);
    EXPECT_EQ(got.segments[0].records,
              (std::vector<std::string>{"event connect", "event connected"}));
}

// Packets made here, on the raw IP link.
class Capture {
  public:
    explicit Capture(ImportOptions options = {})
        : import_(LinkType::RawIp, std::move(options), Collect(segments)) {}

    void Send(Ipv4Tcp p) { import_.Packet(++time_, p.Bytes()); }

    // A whole exchange on one connection from client port `cport`.
    void Exchange(std::uint16_t cport, std::uint16_t sport, const std::string& request,
                  const std::string& answer) {
        const auto seg = [&](bool fromClient, std::uint32_t seq, std::uint8_t flags,
                             std::string payload = {}) {
            Ipv4Tcp p;
            p.sport = fromClient ? cport : sport;
            p.dport = fromClient ? sport : cport;
            p.seq = seq;
            p.flags = flags;
            p.payload = std::move(payload);
            Send(p);
        };
        const auto n = static_cast<std::uint32_t>(request.size());
        const auto m = static_cast<std::uint32_t>(answer.size());
        seg(true, 100, kSyn);
        seg(false, 500, kSyn | kAck);
        seg(true, 101, kAck, request);
        seg(false, 501, kAck, answer);
        seg(true, 101 + n, kFin | kAck);
        seg(false, 501 + m, kFin | kAck);
    }

    ImportStats Finish() {
        import_.Finish();
        return import_.Stats();
    }

    std::vector<Segment> segments;

  private:
    CaptureImport import_;
    std::int64_t time_ = 0;
};

TEST(CaptureImportTest, TheDeviceIsFoundByItsPortOrItsFirstRequest) {
    Capture c;
    c.Exchange(40001, 9000, kRequest, kAnswer);  // any port, POST /xmlrq
    c.Exchange(40002, 9001, "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n");  // a web server
    c.Exchange(40003, 8080, "x", "y");  // the default port
    const ImportStats stats = c.Finish();
    ASSERT_EQ(c.segments.size(), 2u);
    EXPECT_EQ(c.segments[0].device, "127.0.0.1:9000");
    EXPECT_EQ(c.segments[0].records, Exchange(kMaskedRequest, kAnswer));
    EXPECT_EQ(c.segments[1].device, "127.0.0.1:8080");
    EXPECT_EQ(stats.otherConnections, 1u);
}

TEST(CaptureImportTest, OneSegmentPerDeviceAndDeviceFilter) {
    ImportOptions only;
    only.device = "127.0.0.1:8080";
    Capture all;
    Capture one(only);
    for (Capture* c : {&all, &one}) {
        c->Exchange(40001, 8080, kRequest, kAnswer);
        c->Exchange(40002, 80, kRequest, kAnswer);
        c->Exchange(40003, 8080, kRequest, kAnswer);
        c->Finish();
    }
    ASSERT_EQ(all.segments.size(), 2u);
    EXPECT_EQ(all.segments[0].device, "127.0.0.1:8080");
    EXPECT_EQ(all.segments[0].records.size(), 10u);  // two connections
    EXPECT_EQ(all.segments[1].device, "127.0.0.1:80");
    ASSERT_EQ(one.segments.size(), 1u);
    EXPECT_EQ(one.segments[0].records.size(), 10u);
}

TEST(CaptureImportTest, AResetFromTheDeviceClosesTheConnection) {
    Capture c;
    Ipv4Tcp syn;
    syn.seq = 100;
    syn.flags = kSyn;
    c.Send(syn);
    Ipv4Tcp synAck;
    synAck.sport = 8080;
    synAck.dport = 40000;
    synAck.seq = 500;
    synAck.flags = kSyn | kAck;
    c.Send(synAck);
    Ipv4Tcp rst = synAck;
    rst.seq = 501;
    rst.flags = kRst;
    c.Send(rst);
    c.Finish();
    ASSERT_EQ(c.segments.size(), 1u);
    EXPECT_EQ(c.segments[0].records,
              (std::vector<std::string>{"event connect", "event connected", "event closed by peer",
                                        "event closed"}));
}

// A SYN flood in the capture: attempts nobody answered are counted and left
// out, and the one real connection after them is there.
TEST(CaptureImportTest, ASynFloodIsLeftOutAndCounted) {
    Capture c;
    for (std::uint32_t i = 0; i < 100'000; ++i) {
        Ipv4Tcp p;
        p.src[2] = static_cast<std::uint8_t>(i >> 16U);
        p.src[3] = static_cast<std::uint8_t>(1 + (i & 0xFFU));
        p.sport = static_cast<std::uint16_t>(1024 + (i >> 8U));
        p.seq = i;
        p.flags = kSyn;
        c.Send(p);
    }
    c.Exchange(40000, 8080, kRequest, kAnswer);
    const ImportStats stats = c.Finish();
    ASSERT_EQ(c.segments.size(), 1u);
    EXPECT_EQ(c.segments[0].records, Exchange(kMaskedRequest, kAnswer));
    EXPECT_EQ(stats.unansweredAttempts, 100'000u);
}

}  // namespace
}  // namespace kyr::capture
