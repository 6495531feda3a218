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
    f.recorder.Tx(a, "x pass");      // "pass" held on a
    f.recorder.Tx(b, "word=\"q\"");  // not a password on b: a's hold is a's own
    f.recorder.EndConnection(a);
    ASSERT_EQ(f.lines.size(), 3u);
    EXPECT_NE(f.lines[0].find("\"conn\":1,\"dir\":\"tx\",\"len\":2,\"data\":\"eCA=\""),
              std::string::npos);
    EXPECT_NE(f.lines[1].find("\"conn\":2,\"dir\":\"tx\",\"len\":8,\"data\":\"d29yZD0icSI=\""),
              std::string::npos);
    EXPECT_NE(f.lines[2].find("\"conn\":1,\"dir\":\"tx\",\"len\":4,\"data\":\"cGFzcw==\""),
              std::string::npos);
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
