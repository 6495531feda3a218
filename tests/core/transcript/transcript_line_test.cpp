#include "transcript/transcript_line.h"

#include <gtest/gtest.h>

#include <string>

namespace kyr {
namespace {

TEST(TranscriptLine, HeaderTextInDocumentedOrder) {
    TranscriptHeader h;
    h.created = "2026-03-05T09:07:03.120Z";
    h.tool = "kyr record 0.0.25";
    h.device = "127.0.0.1:8080";
    EXPECT_EQ(HeaderLine(h),
              "{\"kyr_transcript\":1,\"created\":\"2026-03-05T09:07:03.120Z\","
              "\"tool\":\"kyr record 0.0.25\",\"device\":\"127.0.0.1:8080\"}\n");
}

TEST(TranscriptLine, RecordTexts) {
    Record tx;
    tx.seq = 3;
    tx.tUs = 1500;
    tx.time = "2026-03-05T09:07:03.121Z";
    tx.conn = 1;
    tx.dir = Direction::Tx;
    tx.data = std::string("ab\r\n\0", 5);
    EXPECT_EQ(RecordLine(tx),
              "{\"seq\":3,\"t_us\":1500,\"time\":\"2026-03-05T09:07:03.121Z\",\"conn\":1,"
              "\"dir\":\"tx\",\"len\":5,\"data\":\"YWINCgA=\"}\n");

    Record ev;
    ev.seq = 4;
    ev.tUs = 2000;
    ev.time = "2026-03-05T09:07:03.122Z";
    ev.conn = 2;
    ev.dir = Direction::Event;
    ev.event = "closed by peer";
    EXPECT_EQ(RecordLine(ev),
              "{\"seq\":4,\"t_us\":2000,\"time\":\"2026-03-05T09:07:03.122Z\",\"conn\":2,"
              "\"dir\":\"event\",\"event\":\"closed by peer\"}\n");
}

TEST(TranscriptLine, RecordRoundTripsWithAnyBytes) {
    Record r;
    r.seq = 18446744073709551615ULL;
    r.tUs = 9223372036854775807LL;
    r.time = "t";
    r.conn = 7;
    r.dir = Direction::Rx;
    for (int i = 0; i < 256; ++i) {
        r.data += static_cast<char>(255 - i);
    }
    std::string line = RecordLine(r);
    line.pop_back();
    std::string error;
    const auto back = ParseRecordLine(line, error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(back->seq, r.seq);
    EXPECT_EQ(back->tUs, r.tUs);
    EXPECT_EQ(back->conn, 7u);
    EXPECT_EQ(back->dir, Direction::Rx);
    EXPECT_EQ(back->data, r.data);
}

struct BadLine {
    const char* line;
    const char* error;
};

TEST(TranscriptLine, BadRecordsSayWhatIsWrong) {
    const BadLine cases[] = {
        {"", "not valid JSON"},
        {"{\"seq\":1", "not valid JSON"},
        {"[1,2]", "not a JSON object"},
        {"{\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"x\"}",
         "missing \"seq\""},
        {"{\"seq\":-1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"x\"}",
         "\"seq\" is not a whole number from 0 to 18446744073709551615"},
        {"{\"seq\":1.5,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"x\"}",
         "\"seq\" is not a whole number from 0 to 18446744073709551615"},
        {"{\"seq\":1,\"t_us\":1e30,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"x\"}",
         "\"t_us\" is not a whole number from 0 to 9223372036854775807"},
        {"{\"seq\":99999999999999999999999,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\","
         "\"event\":\"x\"}",
         "\"seq\" is not a whole number from 0 to 18446744073709551615"},
        {"{\"seq\":1,\"t_us\":0,\"time\":5,\"conn\":1,\"dir\":\"event\",\"event\":\"x\"}",
         "\"time\" is not a string"},
        {"{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"up\"}",
         "\"dir\" is \"up\", not tx, rx or event"},
        {"{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\"}", "missing \"event\""},
        {"{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"rx\",\"data\":\"YQ==\"}",
         "missing \"len\""},
        {"{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"rx\",\"len\":1,\"data\":"
         "\"YQ\"}",
         "\"data\" is not base64"},
        {"{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"rx\",\"len\":2,\"data\":\"YQ=="
         "\"}",
         "\"len\" is 2 but \"data\" holds 1 bytes"},
        {"{\"a\":[[[[[[[[[[1]]]]]]]]]]}", "not a transcript line: nested too deeply"},
    };
    for (const BadLine& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseRecordLine(c.line, error).has_value()) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

TEST(TranscriptLine, HeaderChecks) {
    const BadLine cases[] = {
        {"{\"seq\":1}", "not a transcript: the first line has no \"kyr_transcript\""},
        {"{\"kyr_transcript\":2,\"created\":\"c\",\"tool\":\"t\",\"device\":\"d\"}",
         "transcript version 2 is not supported (only 1)"},
        {"{\"kyr_transcript\":1,\"created\":\"c\",\"tool\":\"t\"}", "missing \"device\""},
        {"hello", "not valid JSON"},
    };
    for (const BadLine& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseHeaderLine(c.line, error).has_value()) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
    std::string error;
    const auto h = ParseHeaderLine(
        "{\"kyr_transcript\":1,\"created\":\"c\",\"tool\":\"t\",\"device\":\"d\",\"extra\":1}",
        error);
    ASSERT_TRUE(h.has_value()) << error;
    EXPECT_EQ(h->device, "d");
}

}  // namespace
struct StrictCase {
    std::string line;
    const char* error;
};

const char kEvent[] =
    "{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"x\"}";

TEST(TranscriptLine, OneObjectPerLineAndEveryKeyOnce) {
    using namespace std::string_literals;
    const StrictCase cases[] = {
        {kEvent + "\0 anything"s, "not valid JSON: a NUL byte at column 65"},
        {kEvent + "\0"s, "not valid JSON: a NUL byte at column 65"},
        {"{\"seq\":1,\"t_us\":0,\"time\":\"t\0\",\"conn\":1,\"dir\":\"event\",\"event\":\"x\"}"s,
         "not valid JSON: a NUL byte at column 28"},
        {kEvent + " x"s, "not valid JSON"},
        {kEvent + "{}"s, "not valid JSON"},
        {"{\"seq\":1,\"seq\":2,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":"
         "\"x\"}",
         "\"seq\" is given twice"},
        {"{\"seq\":1,\"se\\u0071\":2,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\","
         "\"event\":\"x\"}",
         "\"seq\" is given twice"},
        {"{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"x\","
         "\"more\":{\"a\":1,\"a\":true}}",
         "\"a\" is given twice"},
        {"{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"\x01\"}",
         "not valid JSON"},
        {"{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"\xc3\"}",
         "not valid JSON"},
        {"{\"seq\":01,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"x\"}",
         "not valid JSON"},
        {"{\"seq\":1,\"t_us\":0,\"time\":\"t\",\"conn\":1,\"dir\":\"event\",\"event\":\"\\ud800\"}",
         "not valid JSON"},
    };
    for (const StrictCase& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseRecordLine(c.line, error).has_value()) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

// The reader takes the usual line shape by a fast path and any other spelling
// of a valid object by the general parser; both must read the same record.
TEST(TranscriptLine, EverySpellingOfAnObjectReadsAlike) {
    const char* lines[] = {
        "{\"seq\":7,\"t_us\":12,\"time\":\"\xc3\xa9\",\"conn\":3,\"dir\":\"rx\",\"len\":2,"
        "\"data\":\"QUI=\"}",
        " { \"seq\" : 7 ,\t\"t_us\":12,\"time\":\"\\u00e9\",\"conn\":3,\"dir\":\"r\\u0078\","
        "\"len\":2,\"data\":\"QUI=\" } \r",
        "{\"extra\":[1,{\"b\":null}],\"seq\":7,\"t_us\":12,\"time\":\"\xc3\xa9\",\"conn\":3,"
        "\"dir\":\"rx\",\"len\":2,\"data\":\"QUI=\",\"flag\":true,\"f\":-1.5}",
        "\xef\xbb\xbf{\"seq\":7,\"t_us\":12,\"time\":\"\\u00E9\",\"conn\":3,\"dir\":\"rx\","
        "\"len\":2,\"data\":\"QU\\u0049=\"}",
    };
    for (const char* line : lines) {
        std::string error;
        const auto r = ParseRecordLine(line, error);
        ASSERT_TRUE(r.has_value()) << line << ": " << error;
        EXPECT_EQ(r->seq, 7u) << line;
        EXPECT_EQ(r->tUs, 12) << line;
        EXPECT_EQ(r->time, "\xc3\xa9") << line;
        EXPECT_EQ(r->conn, 3u) << line;
        EXPECT_EQ(r->dir, Direction::Rx) << line;
        EXPECT_EQ(r->data, "AB") << line;
    }
}

}  // namespace kyr
