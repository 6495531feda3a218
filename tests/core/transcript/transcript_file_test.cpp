#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "transcript/transcript_line.h"
#include "transcript/transcript_reader.h"
#include "transcript/transcript_writer.h"

namespace kyr {
namespace {

const char kHeader[] =
    "{\"kyr_transcript\":1,\"created\":\"c\",\"tool\":\"t\",\"device\":\"127.0.0.1:1\"}\n";
const char kRecord1[] =
    "{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"connect\"}\n";
const char kRecord2[] =
    "{\"seq\":2,\"t_us\":5,\"time\":\"t\",\"conn\":1,\"dir\":\"tx\",\"len\":3,\"data\":\"Zm9v\"}\n";

// Appending rather than operator+ keeps GCC 12's -Wrestrict false alarm away.
std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) {
        out.append(p);
    }
    return out;
}

std::string TempPath(const char* name) {
    return std::string(::testing::TempDir()) + "/kyr_transcript_" + name + ".jsonl";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(TranscriptFile, WriterWritesEachLineAsItGoes) {
    const std::string path = TempPath("writer");
    TranscriptWriter w;
    const TranscriptHeader h{1, std::string("c"), std::string("t"), std::string("127.0.0.1:1")};
    std::string error;
    ASSERT_TRUE(w.Open(path, h, error)) << error;
    EXPECT_EQ(ReadAll(path), kHeader);

    Record r;
    r.seq = 1;
    r.time = "t";
    r.conn = 1;
    r.dir = Direction::Event;
    r.event = "connect";
    ASSERT_TRUE(w.Append(r));
    // Flushed per line: the file is whole before the writer closes.
    EXPECT_EQ(ReadAll(path), Cat({kHeader, kRecord1}));
    w.Close();
    std::remove(path.c_str());
}

TEST(TranscriptFile, WriterNamesTheFileItCannotCreate) {
    TranscriptWriter w;
    std::string error;
    EXPECT_FALSE(w.Open("/nonexistent-dir/x.jsonl", {}, error));
    EXPECT_EQ(error, "/nonexistent-dir/x.jsonl: No such file or directory");
}

TEST(TranscriptFile, ReadsWhatWasWritten) {
    const std::string path = TempPath("reader");
    {
        std::ofstream out(path, std::ios::binary);
        out << kHeader << kRecord1 << kRecord2;
    }
    const TranscriptReadResult r = ReadTranscriptFile(path);
    ASSERT_TRUE(r.ok) << r.error.Text();
    EXPECT_EQ(r.transcript.header.device, "127.0.0.1:1");
    ASSERT_EQ(r.transcript.records.size(), 2u);
    EXPECT_EQ(r.transcript.records[0].event, "connect");
    EXPECT_EQ(r.transcript.records[1].data, "foo");
    EXPECT_FALSE(r.transcript.cutShort);
    std::remove(path.c_str());
}

TEST(TranscriptFile, MissingFileIsAnError) {
    const TranscriptReadResult r = ReadTranscriptFile("/nonexistent-dir/none.jsonl");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.Text(),
              "/nonexistent-dir/none.jsonl: cannot be read: No such file or directory");
}

struct TextCase {
    std::string text;
    std::string error;  // "" when the text is a transcript
};

TEST(TranscriptFile, TextRules) {
    const std::string_view h = kHeader;
    const std::string_view r1 = kRecord1;
    const std::string_view r2 = kRecord2;
    const TextCase cases[] = {
        {Cat({h, r1, r2}), ""},
        {Cat({h}), ""},
        // The last record without its line end is still whole.
        {Cat({h, r1, r2.substr(0, r2.size() - 1)}), ""},
        {"", "f: empty file: not a transcript"},
        {"hello\n", "f:1: not valid JSON"},
        {Cat({r1, r2}), "f:1: not a transcript: the first line has no \"kyr_transcript\""},
        {Cat({h, "\n", r1}), "f:2: not valid JSON"},
        {Cat({h, r2, r1}), "f:3: \"seq\" 1 does not follow 2"},
        {Cat({h, r1, r1}), "f:3: \"seq\" 1 does not follow 1"},
        {Cat({h, r1, "garbage\n", r2}), "f:3: not valid JSON"},
    };
    for (const TextCase& c : cases) {
        const TranscriptReadResult r = ParseTranscriptText(c.text, "f");
        EXPECT_EQ(r.ok, c.error.empty()) << c.text;
        if (!c.error.empty()) {
            EXPECT_EQ(r.error.Text(), c.error) << c.text;
        }
    }
}

TEST(TranscriptFile, ALineCutShortIsReportedNotSkipped) {
    const std::string text = Cat({kHeader, kRecord1, std::string_view(kRecord2).substr(0, 20)});
    const TranscriptReadResult r = ParseTranscriptText(text, "f");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.transcript.cutShort);
    EXPECT_EQ(r.transcript.records.size(), 1u);
}

TEST(TranscriptFile, TenMegabyteLines) {
    Record big;
    big.seq = 1;
    big.time = "t";
    big.conn = 1;
    big.dir = Direction::Rx;
    big.data.assign(7'500'000, '\x9c');
    const std::string line = RecordLine(big);
    ASSERT_GT(line.size(), 10'000'000u);
    const TranscriptReadResult ok = ParseTranscriptText(Cat({kHeader, line}), "f");
    ASSERT_TRUE(ok.ok) << ok.error.Text();
    EXPECT_EQ(ok.transcript.records[0].data, big.data);

    const std::string garbage = "{\"seq\":1,\"data\":\"" + std::string(10'000'000, '!') + "\"}\n";
    const TranscriptReadResult bad = ParseTranscriptText(Cat({kHeader, kRecord1, garbage}), "f");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error.Text(), "f:3: missing \"t_us\"");
}

}  // namespace
}  // namespace kyr
