#include "session/session_segments.h"

#include <gtest/gtest.h>

#include <vector>

#include "transcript/transcript_line.h"

namespace kyr {
namespace {

Record Event(std::uint64_t seq, std::uint64_t conn, std::string text, std::string peer = {}) {
    Record r;
    r.seq = seq;
    r.tUs = static_cast<std::int64_t>(seq) * 100;
    r.time = "2026-12-25T23:00:0" + std::to_string(seq % 10) + ".000Z";
    r.conn = conn;
    r.dir = Direction::Event;
    r.event = std::move(text);
    r.peer = std::move(peer);
    return r;
}

Record Tx(std::uint64_t seq, std::uint64_t conn) {
    Record r = Event(seq, conn, {});
    r.dir = Direction::Tx;
    r.data = "POST /xmlrq HTTP/1.1\r\n\r\n";
    return r;
}

const TranscriptHeader kFirst{1, "2026-12-25T22:59:59.000Z", "kyr-console 0.0.25", "a:1"};

struct Cut {
    std::vector<TranscriptHeader> headers;
    std::vector<Record> records;  // as written
};

Cut CutAll(const std::vector<Record>& session) {
    SegmentCutter cutter(kFirst);
    Cut cut;
    for (Record r : session) {
        if (auto header = cutter.Begins(r)) {
            cut.headers.push_back(*header);
        }
        cutter.Renumber(r);
        cut.records.push_back(r);
    }
    return cut;
}

TEST(SegmentCutter, OneDeviceIsOneSegmentWithTheSessionsNumbers) {
    const Cut cut =
        CutAll({Event(1, 1, "connect", "127.0.0.5:8080"), Event(2, 1, "connected"), Tx(3, 1),
                Event(4, 1, "closed"), Event(5, 2, "connect", "127.0.0.5:8080"), Tx(6, 2)});
    ASSERT_EQ(cut.headers.size(), 1U);
    // The device the first connect names, not the one the header was made with.
    EXPECT_EQ(cut.headers[0].device, "127.0.0.5:8080");
    EXPECT_EQ(cut.headers[0].created, kFirst.created);
    EXPECT_EQ(cut.headers[0].tool, kFirst.tool);
    ASSERT_EQ(cut.records.size(), 6U);
    EXPECT_EQ(cut.records[5].seq, 6U);
    EXPECT_EQ(cut.records[5].conn, 2U);
    EXPECT_EQ(cut.records[5].tUs, 600);
}

TEST(SegmentCutter, AnotherDeviceBeginsASegmentNumberedFromItsStart) {
    const Cut cut = CutAll({Event(1, 1, "connect", "a:1"), Tx(2, 1), Event(3, 1, "closed"),
                            Event(4, 2, "connect", "b:2"), Event(5, 2, "connected"), Tx(6, 2),
                            Event(7, 2, "closed"), Event(8, 3, "connect", "b:2"),
                            Event(9, 0, "error: x"), Event(10, 4, "connect", "a:1"), Tx(11, 4)});
    ASSERT_EQ(cut.headers.size(), 3U);
    EXPECT_EQ(cut.headers[1].device, "b:2");
    EXPECT_EQ(cut.headers[1].created, "2026-12-25T23:00:04.000Z");  // its connect's time
    EXPECT_EQ(cut.headers[1].tool, kFirst.tool);
    EXPECT_EQ(cut.headers[2].device, "a:1");  // back to the first device: a third segment
    struct Expected {
        std::size_t index;
        std::uint64_t seq;
        std::int64_t tUs;
        std::uint64_t conn;
    };
    for (const Expected& e : {Expected{2, 3, 300, 1}, Expected{3, 1, 0, 1}, Expected{5, 3, 200, 1},
                              Expected{7, 5, 400, 2}, Expected{8, 6, 500, 0}, Expected{9, 1, 0, 1},
                              Expected{10, 2, 100, 1}}) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(cut.records[e.index].seq, e.seq);
        EXPECT_EQ(cut.records[e.index].tUs, e.tUs);
        EXPECT_EQ(cut.records[e.index].conn, e.conn);
    }
}

TEST(SegmentCutter, AConnectWithoutAPeerNeverCuts) {
    // A transcript of an older console, or of kyr record, names no peer.
    const Cut cut = CutAll({Event(1, 1, "connect"), Event(2, 1, "closed"), Event(3, 2, "connect")});
    ASSERT_EQ(cut.headers.size(), 1U);
    EXPECT_EQ(cut.headers[0].device, kFirst.device);
    EXPECT_EQ(cut.records[2].seq, 3U);
}

TEST(DeviceText, HostColonPortWithIpv6InBrackets) {
    EXPECT_EQ(DeviceText("127.0.0.1", 8080), "127.0.0.1:8080");
    EXPECT_EQ(DeviceText("::1", 9000), "[::1]:9000");
    EXPECT_EQ(DeviceText("kyr-lab", 1), "kyr-lab:1");
}

TEST(ConnectPeer, WrittenOnlyWhenKnownAndReadBack) {
    EXPECT_EQ(RecordLine(Event(1, 1, "connect", "127.0.0.1:8080")),
              "{\"seq\":1,\"t_us\":100,\"time\":\"2026-12-25T23:00:01.000Z\",\"conn\":1,"
              "\"dir\":\"event\",\"event\":\"connect\",\"peer\":\"127.0.0.1:8080\"}\n");
    EXPECT_EQ(RecordLine(Event(1, 1, "connect")),
              "{\"seq\":1,\"t_us\":100,\"time\":\"2026-12-25T23:00:01.000Z\",\"conn\":1,"
              "\"dir\":\"event\",\"event\":\"connect\"}\n");
    std::string error;
    const auto read = ParseRecordLine(
        "{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"connect\","
        "\"peer\":\"[::1]:9000\"}",
        error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->peer, "[::1]:9000");
    // A peer that is not a string is passed over like an unknown key.
    const auto odd = ParseRecordLine(
        "{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"connect\","
        "\"peer\":5}",
        error);
    ASSERT_TRUE(odd) << error;
    EXPECT_EQ(odd->peer, "");
}

}  // namespace
}  // namespace kyr
