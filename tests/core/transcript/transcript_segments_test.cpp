// A transcript file holding several recordings one after another: each
// header line starts a segment whose seq, t_us and conn are its own.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#include "transcript/transcript_reader.h"

namespace kyr {
namespace {

const char kHeaderA[] =
    "{\"kyr_transcript\":1,\"created\":\"2026-01-01T00:00:00.000Z\",\"tool\":\"kyr record "
    "1\",\"device\":\"127.0.0.1:1\"}\n";
const char kHeaderB[] =
    "{\"kyr_transcript\":1,\"created\":\"2026-01-02T00:00:00.000Z\",\"tool\":\"kyr-console "
    "2\",\"device\":\"127.0.0.1:2\"}\n";
const char kSeq1[] =
    "{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"connect\"}\n";
const char kSeq2[] =
    "{\"seq\":2,\"t_us\":900,\"time\":\"t\",\"conn\":1,\"dir\":\"tx\",\"len\":3,\"data\":\"Zm9v\"}"
    "\n";
const char kSeq3[] =
    "{\"seq\":3,\"t_us\":950,\"time\":\"t\",\"conn\":1,\"dir\":\"rx\",\"len\":3,\"data\":\"YmFy\"}"
    "\n";

std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) {
        out.append(p);
    }
    return out;
}

TEST(TranscriptSegments, TwoSegmentsAreReadInFileOrder) {
    const std::string path = std::string(::testing::TempDir()) + "/kyr_two_segments.jsonl";
    {
        std::ofstream out(path, std::ios::binary);
        out << kHeaderA << kSeq1 << kSeq2 << kSeq3 << kHeaderB << kSeq1 << kSeq2;
    }
    const TranscriptReadResult r = ReadTranscriptFile(path);
    std::remove(path.c_str());
    ASSERT_TRUE(r.ok) << r.error.Text();
    const Transcript& t = r.transcript;
    ASSERT_EQ(t.segments.size(), 2u);
    EXPECT_EQ(t.segments[0].headerLine, 1u);
    EXPECT_EQ(t.segments[0].header.device, "127.0.0.1:1");
    EXPECT_EQ(t.segments[0].records.size(), 3u);
    EXPECT_EQ(t.segments[1].headerLine, 5u);
    EXPECT_EQ(t.segments[1].header.device, "127.0.0.1:2");
    EXPECT_EQ(t.segments[1].header.tool, "kyr-console 2");
    EXPECT_EQ(t.segments[1].header.created, "2026-01-02T00:00:00.000Z");
    ASSERT_EQ(t.segments[1].records.size(), 2u);
    EXPECT_EQ(t.segments[1].records[1].data, "foo");
    // Callers that know one segment see the first one, as before.
    EXPECT_EQ(t.header.device, "127.0.0.1:1");
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[2].data, "bar");
    EXPECT_FALSE(t.cutShort);
}

TEST(TranscriptSegments, OneSegmentFileIsOneSegment) {
    const TranscriptReadResult r = ParseTranscriptText(Cat({kHeaderA, kSeq1, kSeq2}), "f");
    ASSERT_TRUE(r.ok) << r.error.Text();
    ASSERT_EQ(r.transcript.segments.size(), 1u);
    EXPECT_EQ(r.transcript.segments[0].headerLine, 1u);
    EXPECT_EQ(r.transcript.segments[0].records.size(), 2u);
    EXPECT_EQ(r.transcript.records.size(), 2u);
}

struct SegmentCase {
    const char* name;
    std::string text;
    std::string error;  // "" when the text is a transcript
};

TEST(TranscriptSegments, SeqAndTimeRestartOnlyAtAHeader) {
    const SegmentCase cases[] = {
        {"restart after a header", Cat({kHeaderA, kSeq1, kSeq3, kHeaderB, kSeq1, kSeq2}), ""},
        {"restart without a header", Cat({kHeaderA, kSeq1, kSeq3, kSeq1}),
         "f:4: \"seq\" 1 does not follow 3"},
        {"order still checked in the second segment",
         Cat({kHeaderA, kSeq1, kHeaderB, kSeq2, kSeq1}), "f:5: \"seq\" 1 does not follow 2"},
        {"time back within the second segment",
         Cat({kHeaderA, kSeq1, kHeaderB, kSeq3,
              "{\"seq\":4,\"t_us\":10,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":"
              "\"closed\"}\n"}),
         "f:5: \"t_us\" goes back in time"},
        {"a segment may start at any seq", Cat({kHeaderA, kSeq1, kHeaderB, kSeq3}), ""},
        {"empty segments", Cat({kHeaderA, kHeaderB, kHeaderA}), ""},
    };
    for (const SegmentCase& c : cases) {
        const TranscriptReadResult r = ParseTranscriptText(c.text, "f");
        EXPECT_EQ(r.ok, c.error.empty()) << c.name;
        if (!c.error.empty()) {
            EXPECT_EQ(r.error.Text(), c.error) << c.name;
        }
    }
}

TEST(TranscriptSegments, ErrorsNameTheirLineInTheFile) {
    const SegmentCase cases[] = {
        {"bad record in the second segment", Cat({kHeaderA, kSeq1, kHeaderB, kSeq1, "x\n"}),
         "f:5: not valid JSON"},
        {"second header of another version",
         Cat({kHeaderA, kSeq1,
              "{\"kyr_transcript\":2,\"created\":\"c\",\"tool\":\"t\",\"device\":\"d\"}\n", kSeq1}),
         "f:3: transcript version 2 is not supported (only 1)"},
        {"second header without a device",
         Cat({kHeaderA, kSeq1, kSeq2, "{\"kyr_transcript\":1,\"created\":\"c\",\"tool\":\"t\"}\n"}),
         "f:4: missing \"device\""},
        {"empty line between segments", Cat({kHeaderA, kSeq1, "\n", kHeaderB}),
         "f:3: not valid JSON"},
    };
    for (const SegmentCase& c : cases) {
        const TranscriptReadResult r = ParseTranscriptText(c.text, "f");
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error.Text(), c.error) << c.name;
    }
}

TEST(TranscriptSegments, AFileCutShortInItsSecondSegment) {
    const std::string cut = std::string(kSeq2).substr(0, 30);
    const TranscriptReadResult r =
        ParseTranscriptText(Cat({kHeaderA, kSeq1, kSeq2, kHeaderB, kSeq1, cut}), "f");
    ASSERT_TRUE(r.ok) << r.error.Text();
    EXPECT_TRUE(r.transcript.cutShort);
    ASSERT_EQ(r.transcript.segments.size(), 2u);
    EXPECT_EQ(r.transcript.segments[0].records.size(), 2u);
    EXPECT_EQ(r.transcript.segments[1].records.size(), 1u);

    // A header cut short is a cut too, not a record error.
    const std::string cutHeader = std::string(kHeaderB).substr(0, 25);
    const TranscriptReadResult h = ParseTranscriptText(Cat({kHeaderA, kSeq1, cutHeader}), "f");
    ASSERT_TRUE(h.ok) << h.error.Text();
    EXPECT_TRUE(h.transcript.cutShort);
    EXPECT_EQ(h.transcript.segments.size(), 1u);

    // A whole header that only lacks its "\n" starts an empty segment.
    const std::string lastHeader = std::string(kHeaderB).substr(0, sizeof(kHeaderB) - 2);
    const TranscriptReadResult e = ParseTranscriptText(Cat({kHeaderA, kSeq1, lastHeader}), "f");
    ASSERT_TRUE(e.ok) << e.error.Text();
    EXPECT_FALSE(e.transcript.cutShort);
    ASSERT_EQ(e.transcript.segments.size(), 2u);
    EXPECT_EQ(e.transcript.segments[1].headerLine, 3u);
    EXPECT_TRUE(e.transcript.segments[1].records.empty());
}

}  // namespace
}  // namespace kyr
