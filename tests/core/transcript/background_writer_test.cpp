#include "transcript/background_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "transcript/transcript_reader.h"

namespace kyr {
namespace {

Record Bytes(std::uint64_t seq, std::string data) {
    return Record{seq, 0, std::string(1, 't'), 1, Direction::Rx, std::move(data), {}};
}

TEST(BackgroundWriter, WritesEveryRecordInOrderThroughASmallQueue) {
    const std::string path = std::string(::testing::TempDir()) + "/kyr_background.jsonl";
    // A queue far smaller than what passes through it: Append must wait, not drop.
    BackgroundTranscriptWriter writer(1000);
    std::string error;
    ASSERT_TRUE(writer.Open(path, TranscriptHeader{1, "c", "t", "d"}, error)) << error;
    for (std::uint64_t i = 1; i <= 500; ++i) {
        ASSERT_TRUE(writer.Append(Bytes(i, std::string(i * 10, static_cast<char>(i)))));
    }
    ASSERT_TRUE(writer.Close());
    const TranscriptReadResult r = ReadTranscriptFile(path);
    ASSERT_TRUE(r.ok) << r.error.Text();
    ASSERT_EQ(r.transcript.records.size(), 500u);
    for (std::uint64_t i = 1; i <= 500; ++i) {
        EXPECT_EQ(r.transcript.records[i - 1].seq, i);
        EXPECT_EQ(r.transcript.records[i - 1].data, std::string(i * 10, static_cast<char>(i)));
    }
    EXPECT_FALSE(writer.Append(Bytes(501, "late")));
    std::remove(path.c_str());
}

TEST(BackgroundWriter, AFullDiskIsReported) {
    BackgroundTranscriptWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open("/dev/full", TranscriptHeader{1, "c", "t", "d"}, error) ||
                !error.empty());
    if (!error.empty()) {
        // The header alone already failed: the error names the file.
        EXPECT_EQ(error.rfind("/dev/full: ", 0), 0u);
        return;
    }
    for (std::uint64_t i = 1; i <= 100 && writer.Append(Bytes(i, std::string(100000, 'x'))); ++i) {
    }
    EXPECT_FALSE(writer.Close());
    EXPECT_EQ(writer.LastError(), "/dev/full: No space left on device");
}

}  // namespace
}  // namespace kyr
