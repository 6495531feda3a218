#include "transcript/transcript_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transcript/iso_time.h"
#include "transcript/transcript_line.h"

namespace kyr {
namespace {

TEST(IsoTime, UtcWithMilliseconds) {
    EXPECT_EQ(IsoUtcMs(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(IsoUtcMs(1709629623120), "2024-03-05T09:07:03.120Z");
    EXPECT_EQ(IsoUtcMs(951782400999), "2000-02-29T00:00:00.999Z");
}

// A recorder on a clock the test moves by hand.
struct Fixture {
    std::int64_t us = 1'000'000;
    std::int64_t ms = 1709629623120;
    std::vector<std::string> lines;
    TranscriptRecorder recorder{[this](const Record& r) { lines.push_back(RecordLine(r)); },
                                {[this] { return us; }, [this] { return ms; }}};
};

TEST(TranscriptRecorder, NumbersTimesAndMasks) {
    Fixture f;
    const std::uint64_t c = f.recorder.NewConnection();
    EXPECT_EQ(c, 1u);
    f.recorder.Event(c, kEventConnect);
    f.us += 250;
    f.ms += 1;
    f.recorder.Tx(c, "<u password=\"ab");  // "YWI" is never written in clear
    f.recorder.Tx(c, "c\"/>");
    f.recorder.Rx(c, "ok");
    f.recorder.EndConnection(c);
    f.recorder.Event(c, kEventClosed);
    const std::vector<std::string> expected = {
        "{\"seq\":1,\"t_us\":0,\"time\":\"2024-03-05T09:07:03.120Z\",\"conn\":1,\"dir\":\"event\","
        "\"event\":\"connect\"}\n",
        // <u password="**
        "{\"seq\":2,\"t_us\":250,\"time\":\"2024-03-05T09:07:03.121Z\",\"conn\":1,\"dir\":\"tx\","
        "\"len\":15,\"data\":\"PHUgcGFzc3dvcmQ9Iioq\"}\n",
        // *"/>
        "{\"seq\":3,\"t_us\":250,\"time\":\"2024-03-05T09:07:03.121Z\",\"conn\":1,\"dir\":\"tx\","
        "\"len\":4,\"data\":\"KiIvPg==\"}\n",
        "{\"seq\":4,\"t_us\":250,\"time\":\"2024-03-05T09:07:03.121Z\",\"conn\":1,\"dir\":\"rx\","
        "\"len\":2,\"data\":\"b2s=\"}\n",
        "{\"seq\":5,\"t_us\":250,\"time\":\"2024-03-05T09:07:03.121Z\",\"conn\":1,\"dir\":"
        "\"event\","
        "\"event\":\"closed\"}\n",
    };
    EXPECT_EQ(f.lines, expected);
}

TEST(TranscriptRecorder, HeldBytesComeOutAtTheEndAndConnectionsAreApart) {
    Fixture f;
    const std::uint64_t a = f.recorder.NewConnection();
    const std::uint64_t b = f.recorder.NewConnection();
    EXPECT_EQ(b, 2u);
    f.recorder.Tx(a, "x pass");      // a's masker is now inside a name
    f.recorder.Tx(b, "word=\"q\"");  // not a password on b: a's state is a's own
    // A UTF-16 LE login: the first byte of the value's unit waits for the second.
    f.recorder.Tx(a, std::string("\"\0p\0a\0s\0s\0w\0o\0r\0d\0=\0\"\0q", 23));
    f.recorder.EndConnection(a);
    ASSERT_EQ(f.lines.size(), 4u);
    EXPECT_NE(f.lines[0].find("\"conn\":1,\"dir\":\"tx\",\"len\":6,\"data\":\"eCBwYXNz\""),
              std::string::npos);
    EXPECT_NE(f.lines[1].find("\"conn\":2,\"dir\":\"tx\",\"len\":8,\"data\":\"d29yZD0icSI=\""),
              std::string::npos);
    EXPECT_NE(
        f.lines[2].find(
            "\"conn\":1,\"dir\":\"tx\",\"len\":22,\"data\":\"IgBwAGEAcwBzAHcAbwByAGQAPQAiAA==\""),
        std::string::npos);
    EXPECT_NE(f.lines[3].find("\"conn\":1,\"dir\":\"tx\",\"len\":1,\"data\":\"Kg==\""),
              std::string::npos);
}

// What an answer carries: the data of each rx record, in order.
std::vector<std::string> RxData(const std::vector<Record>& records) {
    std::vector<std::string> data;
    for (const Record& r : records) {
        if (r.dir == Direction::Rx) {
            data.push_back(r.data);
        }
    }
    return data;
}

TEST(TranscriptRecorder, AnEchoedPasswordIsMaskedInTheAnswer) {
    std::vector<Record> records;
    TranscriptRecorder recorder([&](const Record& r) { records.push_back(r); });
    const std::uint64_t c = recorder.NewConnection();
    recorder.Tx(c, "<user name=\"a\" password = \"s3&amp;t\"/>");
    recorder.Rx(c, "<echo><user name=\"a\" password = \"s3&amp;t\"/></echo> s3&amp;");
    recorder.Rx(c, "t2 s3&amp;t_ (s3&a");  // a longer word, then a cut occurrence
    recorder.Rx(c, "mp;t)");
    recorder.Rx(c, "s3&");
    recorder.Tx(c, "next");  // what was held goes out first, as it came
    recorder.EndConnection(c);
    const std::vector<std::string> expected = {
        "<echo><user name=\"a\" password = \"********\"/></echo> ",
        "s3&amp;t2 s3&amp;t_ (",
        "********)",
        "s3&",
    };
    EXPECT_EQ(RxData(records), expected);
    EXPECT_EQ(records.back().dir, Direction::Tx);
    EXPECT_EQ(records.back().data, "next");
}

TEST(TranscriptRecorder, AnEchoOfAWideLoginIsMaskedInItsEncodingAndInUtf8) {
    std::vector<Record> records;
    TranscriptRecorder recorder([&](const Record& r) { records.push_back(r); });
    const std::string wideLogin("p\0a\0s\0s\0w\0o\0r\0d\0=\0'\0p\0w\0'\0", 26);
    recorder.Tx(recorder.NewConnection(), wideLogin);
    const std::uint64_t other = recorder.NewConnection();  // an echo on another connection too
    recorder.Rx(other, std::string("[\0p\0w\0]\0 [pw] [pwd]", 20));
    ASSERT_EQ(RxData(records).size(), 1u);
    EXPECT_EQ(RxData(records)[0], std::string("[\0*\0*\0]\0 [**] [pwd]", 20));
}

TEST(TranscriptRecorder, TimeNeverGoesBack) {
    Fixture f;
    f.recorder.Event(1, kEventConnect);
    f.us -= 500;
    f.recorder.Event(1, kEventClosed);
    EXPECT_NE(f.lines[1].find("\"t_us\":0,"), std::string::npos);
}

}  // namespace
}  // namespace kyr
