// HAR export and import as streams: the same text as the in-memory path,
// written and read piece by piece, and the exchange framer handing out
// exchanges as soon as nothing later can change them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "transcript/exchanges.h"
#include "transcript/har_export.h"
#include "transcript/har_import.h"
#include "transcript/transcript_line.h"
#include "transcript/transcript_reader.h"

namespace kyr {
namespace {

std::string Request(int n) {
    const std::string body = "<request id=\"G" + std::to_string(n) + "\"/>";
    return "POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Answer(int n) {
    const std::string body = "<response id=\"G" + std::to_string(n) + "\" status=\"ok\"/>";
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

Record Rec(std::uint64_t seq, std::int64_t tUs, std::uint64_t conn, Direction dir, std::string data,
           std::string event = {}) {
    return Record{
        seq, tUs, "2026-03-05T09:07:03.123Z", conn, dir, std::move(data), std::move(event)};
}

// Connection 1 asks twice, the second answer in two pieces; connection 2
// asks once and is closed; connection 1 asks a third time and gets no answer.
std::vector<Record> Records() {
    const std::string a2 = Answer(2);
    return {Rec(1, 0, 1, Direction::Event, {}, "connect"),
            Rec(2, 10, 1, Direction::Tx, Request(1)),
            Rec(3, 20, 1, Direction::Rx, Answer(1)),
            Rec(4, 30, 1, Direction::Tx, Request(2)),
            Rec(5, 40, 1, Direction::Rx, a2.substr(0, 5)),
            Rec(6, 50, 2, Direction::Event, {}, "connect"),
            Rec(7, 60, 2, Direction::Tx, Request(3)),
            Rec(8, 70, 1, Direction::Rx, a2.substr(5)),
            Rec(9, 80, 2, Direction::Rx, Answer(3)),
            Rec(10, 90, 2, Direction::Event, {}, "closed"),
            Rec(11, 100, 1, Direction::Tx, Request(4))};
}

TEST(HarStream, ReadyExchangesComeOutInTheOrderExchangesOfGives) {
    const std::vector<Record> records = Records();
    ExchangeFramer framer;
    std::vector<Exchange> streamed;
    std::vector<std::size_t> outAfter;  // how many were out after each record
    for (const Record& r : records) {
        framer.Add(r);
        for (Exchange& e : framer.TakeReady()) {
            streamed.push_back(std::move(e));
        }
        outAfter.push_back(streamed.size());
    }
    for (Exchange& e : framer.Finish()) {
        streamed.push_back(std::move(e));
    }
    // The first exchange is out once the second request is whole (record 4);
    // the second waits for connection 1's next request (record 11), and the
    // third, though closed at record 10, waits behind it, keeping the order.
    EXPECT_EQ(outAfter, (std::vector<std::size_t>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 3}));
    const std::vector<Exchange> whole = ExchangesOf(records);
    ASSERT_EQ(streamed.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(streamed[i].conn, whole[i].conn) << i;
        EXPECT_EQ(streamed[i].request, whole[i].request) << i;
        EXPECT_EQ(streamed[i].AnswerBytes(), whole[i].AnswerBytes()) << i;
        EXPECT_EQ(streamed[i].answer.size(), whole[i].answer.size()) << i;
    }
    EXPECT_EQ(streamed[1].AnswerBytes(), Answer(2));
}

// A transcript of many exchanges on one connection, in a file.
std::string LongTranscript(int exchanges) {
    std::string text = HeaderLine({1, "2026-03-05T09:07:03.000Z", "test", "127.0.0.1:8080"});
    std::uint64_t seq = 0;
    text += RecordLine(Rec(++seq, 0, 1, Direction::Event, {}, "connect"));
    for (int n = 1; n <= exchanges; ++n) {
        text += RecordLine(Rec(++seq, n * 100, 1, Direction::Tx, Request(n)));
        text += RecordLine(Rec(++seq, n * 100 + 50, 1, Direction::Rx, Answer(n)));
    }
    return text;
}

std::string WriteTemp(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(HarStream, AFileIsExportedPieceByPieceAsTheTextIs) {
    const std::string text = LongTranscript(5000);
    const std::string path = WriteTemp("har_stream_export.jsonl", text);
    std::string har;
    std::size_t pieces = 0;
    std::size_t largest = 0;
    const HarExportResult r =
        WriteHarOfTranscriptFile(path, TranscriptLimits{}, "t", [&](std::string_view piece) {
            har.append(piece);
            ++pieces;
            largest = std::max(largest, piece.size());
            return true;
        });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.stats.entries, 5000u);
    HarExportStats stats;
    EXPECT_EQ(har, HarOfTranscriptText(text, "t", stats));
    // One piece an entry or a line, none near the whole.
    EXPECT_GE(pieces, 5000u + 10001u);
    EXPECT_LT(largest, 8192u);
    std::remove(path.c_str());
}

TEST(HarStream, AFailedWriteStopsTheExport) {
    const std::string path = WriteTemp("har_stream_full.jsonl", LongTranscript(50));
    std::size_t calls = 0;
    const HarExportResult r = WriteHarOfTranscriptFile(
        path, TranscriptLimits{}, "t", [&](std::string_view) { return ++calls < 3; });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "cannot write the HAR");
    EXPECT_LT(calls, 10u);
    std::remove(path.c_str());
}

TEST(HarStream, AFileIsImportedLineByLineAsTheTextIs) {
    const std::string text = LongTranscript(2000);
    HarExportStats stats;
    const std::string har = HarOfTranscriptText(text, "t", stats);
    const std::string path = WriteTemp("har_stream_import.har", "\xef\xbb\xbf" + har);
    std::string back;
    std::size_t lines = 0;
    const HarImportResult r =
        ImportHar(HarSource{{}, path}, "t", [&](std::string_view line, bool ended) {
            back.append(line);
            back += ended ? "\n" : "";
            ++lines;
            return true;
        });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.exact);
    EXPECT_EQ(r.entries, 2000u);
    EXPECT_EQ(lines, 4002u);
    EXPECT_EQ(back, text);
    const HarImportResult inMemory = TranscriptOfHar(har, "t");
    ASSERT_TRUE(inMemory.ok) << inMemory.error;
    EXPECT_EQ(inMemory.transcript, text);
    EXPECT_EQ(inMemory.segments, 1u);
    std::remove(path.c_str());
}

// Two devices; on the first, two connections whose entries overlap in time:
// the records come out per device, in time order, however the HAR listed them.
TEST(HarStream, AnotherToolsHarIsRebuiltInTimeOrderFromAFile) {
    const auto entry = [](const char* url, const char* started, const char* conn, int n) {
        return std::string("{\"startedDateTime\":\"") + started + "\",\"connection\":\"" + conn +
               "\",\"request\":{\"method\":\"POST\",\"url\":\"" + url +
               "\",\"httpVersion\":\"HTTP/1.1\",\"headers\":[],\"postData\":{\"text\":\"<r n=\\\"" +
               std::to_string(n) +
               "\\\"/>\"}},\"response\":{\"status\":200,\"statusText\":\"OK\","
               "\"httpVersion\":\"HTTP/1.1\",\"headers\":[],\"content\":{\"text\":\"ok" +
               std::to_string(n) + "\"}},\"timings\":{\"send\":0,\"wait\":100,\"receive\":0}}";
    };
    const std::string har =
        "{\"log\":{\"creator\":{\"name\":\"browser\",\"version\":\"9\"},"
        "\"entries\":[" +
        entry("http://a:80/xmlrq", "2026-03-05T09:07:03.050Z", "c1", 1) + "," +
        entry("http://b:80/xmlrq", "2026-03-05T09:07:03.000Z", "c9", 2) + "," +
        entry("http://a:80/xmlrq", "2026-03-05T09:07:03.000Z", "c2", 3) + "]}}";
    const std::string path = WriteTemp("har_stream_foreign.har", har);
    std::string fromFile;
    const HarImportResult r =
        ImportHar(HarSource{{}, path}, "t", [&](std::string_view line, bool ended) {
            fromFile.append(line);
            fromFile += ended ? "\n" : "";
            return true;
        });
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(r.exact);
    EXPECT_EQ(r.segments, 2u);
    const HarImportResult inMemory = TranscriptOfHar(har, "t");
    ASSERT_TRUE(inMemory.ok) << inMemory.error;
    EXPECT_EQ(fromFile, inMemory.transcript);
    const TranscriptReadResult read = ParseTranscriptText(fromFile, "foreign");
    ASSERT_TRUE(read.ok) << read.error.Text();
    ASSERT_EQ(read.transcript.segments.size(), 2u);
    EXPECT_EQ(read.transcript.segments[0].header.device, "a:80");
    // Device a: entry 3 (conn 2, at .000) is sent before entry 1 (conn 1, at .050).
    std::vector<std::string> sent;
    for (const Record& rec : read.transcript.segments[0].records) {
        if (rec.dir == Direction::Tx) {
            sent.push_back(rec.data.substr(rec.data.find("<r")));
        }
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"<r n=\"3\"/>", "<r n=\"1\"/>"}));
    std::remove(path.c_str());
}

}  // namespace
}  // namespace kyr
