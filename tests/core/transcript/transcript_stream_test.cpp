// The streaming reader: record by record with the whole-file reader's
// checks, lines bounded, and every failure named by file and line.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "transcript/transcript_line.h"
#include "transcript/transcript_reader.h"
#include "transcript/transcript_stream.h"

namespace kyr {
namespace {

const char kHeader[] =
    "{\"kyr_transcript\":1,\"created\":\"c\",\"tool\":\"t\",\"device\":\"127.0.0.1:1\"}\n";
const char kSeq1[] =
    "{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"connect\"}\n";
const char kSeq2[] =
    "{\"seq\":2,\"t_us\":5,\"time\":\"t\",\"conn\":1,\"dir\":\"tx\",\"len\":3,\"data\":\"Zm9v\"}\n";

std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) {
        out.append(p);
    }
    return out;
}

// "H1" for a header on line 1, "R2" for a record on line 2, "E" at the end,
// "!" then the error text.
std::string Items(TranscriptStream& s) {
    std::string out;
    for (;;) {
        switch (s.Next()) {
            case TranscriptStream::Item::Header:
                out += "H" + std::to_string(s.HeaderLine()) + " ";
                break;
            case TranscriptStream::Item::Record:
                out += "R" + std::to_string(s.Line()) + " ";
                break;
            case TranscriptStream::Item::End:
                return out + (s.CutShort() ? "E(cut)" : "E");
            case TranscriptStream::Item::Error:
                return out + "!" + s.Error().Text();
        }
    }
}

std::string ItemsOfText(const std::string& text, std::size_t maxLine = kDefaultMaxTranscriptLine) {
    TranscriptStream s(TranscriptLimits{maxLine, "--max-line SIZE raises it"});
    s.OpenText(text, "f");
    return Items(s);
}

TEST(TranscriptStream, ItemsInFileOrderWithTheirLines) {
    const struct {
        std::string text;
        const char* items;
    } cases[] = {
        {Cat({kHeader, kSeq1, kSeq2, kHeader, kSeq1}), "H1 R2 R3 H4 R5 E"},
        {Cat({kHeader, kSeq1, std::string_view(kSeq2).substr(0, 30)}), "H1 R2 E(cut)"},
        {Cat({kHeader, kSeq2, kSeq1}), "H1 R2 !f:3: \"seq\" 1 does not follow 2"},
        {Cat({kHeader, kSeq1, "\n"}), "H1 R2 !f:3: not valid JSON"},
        {"", "!f: empty file: not a transcript"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemsOfText(c.text), c.items) << c.text;
    }
}

TEST(TranscriptStream, ReadsAFileInPiecesLikeTheWholeFileReader) {
    // Enough lines of both kinds that the file spans several reads.
    const std::string path = std::string(::testing::TempDir()) + "/kyr_stream_pieces.jsonl";
    std::string text = kHeader;
    Record r;
    r.time = "2026-03-05T09:07:03.120Z";
    r.conn = 1;
    for (std::uint64_t i = 1; i <= 3000; ++i) {
        r.seq = i;
        r.tUs = static_cast<std::int64_t>(i * 10);
        r.dir = i % 2 == 0 ? Direction::Rx : Direction::Tx;
        r.data.assign(i * 7 % 5000, static_cast<char>(i));
        text += RecordLine(r);
        if (i == 1500) {
            text += kHeader;
        }
    }
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    const TranscriptReadResult whole = ParseTranscriptText(text, "f");
    ASSERT_TRUE(whole.ok) << whole.error.Text();
    TranscriptStream s;
    ASSERT_TRUE(s.Open(path));
    std::vector<std::size_t> perSegment;
    std::size_t i = 0;
    for (TranscriptStream::Item item = s.Next(); item != TranscriptStream::Item::End;
         item = s.Next()) {
        ASSERT_NE(item, TranscriptStream::Item::Error) << s.Error().Text();
        if (item == TranscriptStream::Item::Header) {
            perSegment.push_back(0);
            continue;
        }
        const Record& expected =
            whole.transcript.segments[perSegment.size() - 1].records[perSegment.back()];
        ASSERT_EQ(s.Current().seq, expected.seq);
        ASSERT_EQ(s.Current().data, expected.data);
        ++perSegment.back();
        ++i;
    }
    std::remove(path.c_str());
    EXPECT_EQ(perSegment, (std::vector<std::size_t>{1500, 1500}));
    EXPECT_EQ(i, 3000u);
}

TEST(TranscriptStream, ALineOverTheLimitNamesItsLineTheLimitAndTheOption) {
    const std::string line3(200, 'x');
    const std::string hint = " (--max-line SIZE raises it)";
    const struct {
        std::string text;
        std::size_t maxLine;
        std::string items;
    } cases[] = {
        {Cat({kHeader, kSeq1, line3, "\n", kSeq2}), 100,
         "H1 R2 !f:3: the line is longer than 100 bytes, the longest this reader takes" + hint},
        // The same without its line end: still too long, not taken for a cut.
        {Cat({kHeader, kSeq1, line3}), 100,
         "H1 R2 !f:3: the line is longer than 100 bytes, the longest this reader takes" + hint},
        {Cat({kHeader, kSeq1, kSeq2}), sizeof(kSeq2) - 2, "H1 R2 R3 E"},
        {Cat({kHeader, kSeq1, kSeq2}), sizeof(kSeq2) - 3,
         "H1 R2 !f:3: the line is longer than " + std::to_string(sizeof(kSeq2) - 3) +
             " bytes, the longest this reader takes" + hint},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ItemsOfText(c.text, c.maxLine), c.items);
    }
}

TEST(TranscriptStream, AnEndlessFileIsRefusedAtItsFirstLine) {
    // /dev/zero has no line end ever: only the first line's own bound ends it.
    const TranscriptReadResult r = ReadTranscriptFile("/dev/zero");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.Text(),
              "/dev/zero:1: not a transcript: the first line is longer than 1048576 bytes "
              "(1 MiB), where a header is a short line");
}

TEST(TranscriptStream, AReadFailureSaysWhere) {
    const std::string dir = ::testing::TempDir();
    const TranscriptReadResult r = ReadTranscriptFile(dir);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error.Text(), dir + ":1: read failed at byte 0: Is a directory");
}

TEST(TranscriptStream, ALongLineBeyondMemoryIsRefusedWithItsLine) {
    // Under an address-space limit the buffer for a long line cannot be had:
    // the reader says so with the line, where it used to say "read failed".
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than any limit allows";
#endif
    const std::string path = std::string(::testing::TempDir()) + "/kyr_stream_long.jsonl";
    {
        std::ofstream out(path, std::ios::binary);
        out << kHeader << kSeq1 << std::string(std::size_t{40} << 20, 'A') << "\n";
    }
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    TranscriptStream s;
    ASSERT_TRUE(s.Open(path));
    ASSERT_EQ(s.Next(), TranscriptStream::Item::Header);
    ASSERT_EQ(s.Next(), TranscriptStream::Item::Record);
    // Room for what the process has mapped now and a little more, not for
    // the line.
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    unsigned long pages = 0;
    const int got = std::fscanf(statm, "%lu", &pages);
    std::fclose(statm);
    ASSERT_EQ(got, 1);
    rlimit tight = old;
    tight.rlim_cur =
        pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + (std::size_t{10} << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const TranscriptStream::Item item = s.Next();
    setrlimit(RLIMIT_AS, &old);
    std::remove(path.c_str());
    ASSERT_EQ(item, TranscriptStream::Item::Error);
    EXPECT_EQ(s.Error().line, 3u);
    EXPECT_EQ(s.Error().message.rfind("out of memory: the line is longer than ", 0), 0u)
        << s.Error().message;
}

}  // namespace
}  // namespace kyr
