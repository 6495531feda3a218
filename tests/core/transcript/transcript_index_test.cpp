// The index of a transcript file: read once as a stream, records found
// again by seek, the reader's checks kept, and an answer's timing as for
// records in memory.

#include "transcript/transcript_index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "session/answer_timing.h"
#include "session/session_store.h"
#include "transcript/transcript_line.h"
#include "transcript/transcript_reader.h"

namespace kyr {
namespace {

const std::string kHeader1 =
    "{\"kyr_transcript\":1,\"created\":\"c1\",\"tool\":\"t\",\"device\":\"127.0.0.1:1\"}\n";
const std::string kHeader2 =
    "{\"kyr_transcript\":1,\"created\":\"c2\",\"tool\":\"t\",\"device\":\"127.0.0.1:2\"}\n";
const std::string kConnect =
    "{\"seq\":1,\"t_us\":0,\"time\":\"2026-12-24T02:14:49.000Z\",\"conn\":1,\"dir\":\"event\","
    "\"event\":\"connect\"}\n";
// "POST /xmlrq HTTP/1.1\r\n\r\n<request id=\"G1\"/>"
const std::string kTx =
    "{\"seq\":2,\"t_us\":5,\"time\":\"2026-12-24T02:14:49.005Z\",\"conn\":1,\"dir\":\"tx\","
    "\"len\":42,\"data\":\"UE9TVCAveG1scnEgSFRUUC8xLjENCg0KPHJlcXVlc3QgaWQ9IkcxIi8+\"}\n";
// "HTTP/1.1 200 OK\r\n\r\n"
const std::string kRx =
    "{\"seq\":1,\"t_us\":7,\"time\":\"2026-12-24T03:00:00.000Z\",\"conn\":4,\"dir\":\"rx\","
    "\"len\":19,\"data\":\"SFRUUC8xLjEgMjAwIE9LDQoNCg==\"}\n";

// "G12" (built so, GCC 12 sees no overlap in a literal added to a number).
std::string IdOf(std::uint64_t n) {
    std::string id = std::to_string(n);
    id.insert(id.begin(), 'G');
    return id;
}

std::string TempPath(const std::string& name) {
    return std::string(::testing::TempDir()) + "/kyr_index_" + std::to_string(::getpid()) + "_" +
           name + ".jsonl";
}

std::string Write(const std::string& name, const std::string& text) {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
}

struct Indexed {
    TranscriptIndex index;
    TranscriptIndexer::State state = TranscriptIndexer::State::More;
    std::string error;
    int parts = 0;
};

Indexed IndexOf(const std::string& path, std::uint64_t step = 1 << 20) {
    Indexed out;
    TranscriptIndexer indexer;
    if (!indexer.Open(path)) {
        out.state = TranscriptIndexer::State::Failed;
        out.error = indexer.Error().Text();
        return out;
    }
    while (out.state == TranscriptIndexer::State::More) {
        TranscriptIndex::Part part;
        out.state = indexer.Step(step, part);
        ++out.parts;
        out.index.Append(std::move(part));
    }
    if (out.state == TranscriptIndexer::State::Failed) {
        out.error = indexer.Error().Text();
    }
    return out;
}

Record Tx(std::uint64_t seq, std::int64_t t, std::uint64_t conn, const std::string& id) {
    const std::string body = "<request id=\"" + id + "\"/>";
    return Record{seq,
                  t,
                  "2026-12-24T02:14:49.000Z",
                  conn,
                  Direction::Tx,
                  "POST /xmlrq HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\n\r\n" + body,
                  ""};
}

Record Rx(std::uint64_t seq, std::int64_t t, std::uint64_t conn, const std::string& bytes) {
    return Record{seq, t, "2026-12-24T02:14:49.000Z", conn, Direction::Rx, bytes, ""};
}

Record Event(std::uint64_t seq, std::int64_t t, std::uint64_t conn, const char* text) {
    return Record{seq, t, "2026-12-24T02:14:49.000Z", conn, Direction::Event, "", text};
}

std::string Answer(const std::string& id) {
    const std::string body = "<response id=\"" + id + "\"/>";
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string FileOf(const std::vector<Record>& records) {
    TranscriptHeader header{1, "c", "t", "127.0.0.1:1"};
    std::string text = HeaderLine(header);
    for (const Record& r : records) {
        text += RecordLine(r);
    }
    return text;
}

TEST(TranscriptIndex, EveryLineIsFoundAgainWhereItLies) {
    const std::string text = kHeader1 + kConnect + kTx + kHeader2 + kRx;
    const std::string path = Write("lines", text);
    // In parts of every size: a part may end inside a segment or at its header.
    for (const std::uint64_t step :
         {std::uint64_t{1}, std::uint64_t{150}, std::uint64_t{1} << 20}) {
        SCOPED_TRACE(step);
        Indexed indexed = IndexOf(path, step);
        ASSERT_EQ(indexed.state, TranscriptIndexer::State::Done) << indexed.error;
        const TranscriptIndex& index = indexed.index;
        ASSERT_EQ(index.Size(), 3u);
        const std::size_t offsets[] = {
            kHeader1.size(), kHeader1.size() + kConnect.size(),
            kHeader1.size() + kConnect.size() + kTx.size() + kHeader2.size()};
        const std::size_t lengths[] = {kConnect.size() - 1, kTx.size() - 1, kRx.size() - 1};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(index.Offset(i), offsets[i]);
            EXPECT_EQ(index.Length(i), lengths[i]);
        }
        EXPECT_EQ(index.Dir(0), Direction::Event);
        EXPECT_TRUE(index.OpensConnection(0));
        EXPECT_EQ(index.Dir(1), Direction::Tx);
        EXPECT_EQ(index.Bytes(1), 42u);
        EXPECT_EQ(index.Dir(2), Direction::Rx);
        EXPECT_EQ(index.Conn(2), 4u);
        EXPECT_TRUE(index.BeginsMessage(2));
        EXPECT_EQ(index.DataBytes(), 61u);
        ASSERT_EQ(index.Segments().size(), 2u);
        EXPECT_EQ(index.Segments()[0].header.created, "c1");
        EXPECT_EQ(index.Segments()[0].headerLine, 1u);
        EXPECT_EQ(index.Segments()[0].first, 0u);
        EXPECT_EQ(index.Segments()[0].count, 2u);
        EXPECT_EQ(index.Segments()[0].dataBytes, 42u);
        EXPECT_EQ(index.Segments()[1].header.device, "127.0.0.1:2");
        EXPECT_EQ(index.Segments()[1].headerLine, 4u);
        EXPECT_EQ(index.Segments()[1].first, 2u);
        EXPECT_EQ(index.Segments()[1].count, 1u);
        EXPECT_EQ(index.Segments()[1].dataBytes, 19u);
    }
    Indexed indexed = IndexOf(path);
    IndexedRecordReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, error)) << error;
    const auto tx = reader.Read(indexed.index, 1, error);
    ASSERT_TRUE(tx) << error;
    EXPECT_EQ(tx->seq, 2u);
    EXPECT_EQ(tx->data, "POST /xmlrq HTTP/1.1\r\n\r\n<request id=\"G1\"/>");
    const auto rx = reader.Read(indexed.index, 2, error);
    ASSERT_TRUE(rx) << error;
    EXPECT_EQ(rx->time, "2026-12-24T03:00:00.000Z");
    EXPECT_EQ(rx->data, "HTTP/1.1 200 OK\r\n\r\n");
}

TEST(TranscriptIndex, ReadsInPartsOfTheSizeAsked) {
    std::vector<Record> records;
    for (std::uint64_t s = 1; s <= 200; ++s) {
        records.push_back(Tx(s, static_cast<std::int64_t>(s), 1, IdOf(s)));
    }
    const std::string text = FileOf(records);
    const std::string path = Write("parts", text);
    const Indexed indexed = IndexOf(path, 4096);
    ASSERT_EQ(indexed.state, TranscriptIndexer::State::Done) << indexed.error;
    EXPECT_EQ(indexed.index.Size(), 200u);
    // Each part at least 4096 bytes of lines, the last what is left.
    EXPECT_GE(indexed.parts, static_cast<int>(text.size() / (4096 + 200)));
    EXPECT_LE(indexed.parts, static_cast<int>(text.size() / 4096) + 2);
}

TEST(TranscriptIndex, LongLinesKeepTheirRow) {
    const std::string big = "HTTP/1.1 200 OK\r\n\r\n<response id=\"G7\">" +
                            std::string(TranscriptIndex::kKeptRowLine, 'x') + "</response>";
    const std::string path = Write("long", FileOf({Tx(1, 0, 1, "G7"), Rx(2, 9, 1, big)}));
    const Indexed indexed = IndexOf(path);
    ASSERT_EQ(indexed.state, TranscriptIndexer::State::Done) << indexed.error;
    EXPECT_EQ(indexed.index.KeptRow(0), nullptr);  // a short line is read back
    const RecordRow* row = indexed.index.KeptRow(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->seq, 2u);
    EXPECT_EQ(row->tUs, 9);
    EXPECT_EQ(row->bytes, big.size());
    EXPECT_EQ(row->id, "G7");
    EXPECT_EQ(row->firstLine, "HTTP/1.1 200 OK");
}

TEST(TranscriptIndex, AFileThatIsNoTranscriptFailsAsTheReaderSaysIt) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"bad_line", kHeader1 + kConnect + "not json\n"},
        {"seq_back", kHeader1 + kTx + kConnect},
        {"no_header", kConnect},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.text);
        const Indexed indexed = IndexOf(path, 1);
        EXPECT_EQ(indexed.state, TranscriptIndexer::State::Failed);
        const TranscriptReadResult read = ReadTranscriptFile(path);
        ASSERT_FALSE(read.ok);
        EXPECT_EQ(indexed.error, read.error.Text());
    }
    const Indexed missing = IndexOf(TempPath("never_written"));
    EXPECT_EQ(missing.state, TranscriptIndexer::State::Failed);
    EXPECT_NE(missing.error.find("cannot be read"), std::string::npos) << missing.error;
}

TEST(TranscriptIndex, ALineCutShortAtTheEndIsSaid) {
    const std::string path = Write("cut", kHeader1 + kConnect + kTx.substr(0, 30));
    TranscriptIndexer indexer;
    ASSERT_TRUE(indexer.Open(path));
    TranscriptIndex::Part part;
    ASSERT_EQ(indexer.Step(1 << 20, part), TranscriptIndexer::State::Done);
    EXPECT_TRUE(indexer.CutShort());
    EXPECT_EQ(part.entries.size(), 1u);
}

TEST(TranscriptIndex, AFileChangedSinceItWasIndexedIsSaidNotMisread) {
    const std::string path = Write("changed", kHeader1 + kConnect + kTx);
    const Indexed indexed = IndexOf(path);
    ASSERT_EQ(indexed.state, TranscriptIndexer::State::Done);
    IndexedRecordReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, error));
    Write("changed", kHeader1 + kTx);  // shorter, other lines where the index points
    EXPECT_FALSE(reader.Read(indexed.index, 1, error));
    EXPECT_NE(error.find("changed since it was opened"), std::string::npos) << error;
    EXPECT_FALSE(reader.Read(indexed.index, 0, error));
}

TEST(TranscriptIndex, TheIndexHoldsAFewBytesARecordNotItsBytes) {
    std::vector<Record> records;
    for (std::uint64_t s = 1; s <= 20'000; ++s) {
        records.push_back(Rx(s, static_cast<std::int64_t>(s), 1, Answer(IdOf(s))));
    }
    const std::string path = Write("compact", FileOf(records));
    const Indexed indexed = IndexOf(path, 64 * 1024);
    ASSERT_EQ(indexed.state, TranscriptIndexer::State::Done) << indexed.error;
    EXPECT_EQ(indexed.index.Size(), 20'000u);
    // 21 bytes a record, in blocks of 65,536 records.
    EXPECT_LE(indexed.index.MemoryBytes(), (std::size_t{1} << 16) * 21 + 1024);
}

// The round trip of each request of a file, by the index, against the
// same records in memory.
TEST(TranscriptIndex, AnAnswersTimingIsThatOfTheRecordsInMemory) {
    const std::string a1 = Answer("G1");
    const std::string a3 = Answer("G3");
    std::vector<Record> records = {
        Event(1, 0, 1, "connect"),
        Event(2, 1, 2, "connect"),
        Tx(3, 10, 1, "G1"),
        Tx(4, 11, 2, "G2"),              // never answered
        Rx(5, 20, 2, Answer("G9")),      // another id on conn 2
        Rx(6, 30, 1, a1.substr(0, 10)),  // G1's answer in two pieces
        Rx(7, 45, 1, a1.substr(10)),
        Tx(8, 50, 1, "G3"),
    };
    for (std::uint64_t s = 9; s < 60; ++s) {  // far more than the first look ahead
        records.push_back(Event(s, 60, 2, "connected"));
    }
    records.push_back(Rx(60, 70, 1, a3));
    const std::string path = Write("timing", FileOf(records));
    const Indexed indexed = IndexOf(path);
    ASSERT_EQ(indexed.state, TranscriptIndexer::State::Done) << indexed.error;
    IndexedRecordReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, error));
    SessionStore store({SIZE_MAX, SIZE_MAX});
    for (const Record& r : records) {
        store.Append(r);
    }
    const IndexedSegment& segment = indexed.index.Segments()[0];
    const std::string expected[] = {
        "",
        "",
        "Request G1: answered by records 6 to 7, first byte after 0.020 ms, last byte after "
        "0.035 ms",
        "Request G2: no answer with its id (yet)",
        "",
        "",
        "",
        "Request G3: answered by record 60 after 0.020 ms",
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        if (records[i].dir != Direction::Tx) {
            continue;
        }
        SCOPED_TRACE(i);
        EXPECT_EQ(IndexedRoundTripText(indexed.index, segment, i, reader), expected[i]);
        EXPECT_EQ(RoundTripText(store, i), expected[i]);
        // The same from a slice of the index, as a worker thread times it.
        const std::size_t from = i - 1;
        const TranscriptIndex slice = indexed.index.Slice(from, indexed.index.Size());
        EXPECT_EQ(IndexedRoundTripText(slice, slice.Segments()[0], i - from, reader), expected[i]);
    }
    // Within a budget of bytes of lines, or not at all.
    EXPECT_EQ(IndexedRoundTripText(indexed.index, segment, 7, reader, 100), std::nullopt);
    EXPECT_EQ(IndexedRoundTripText(indexed.index, segment, 7, reader, 100'000), expected[7]);
}

}  // namespace
}  // namespace kyr
