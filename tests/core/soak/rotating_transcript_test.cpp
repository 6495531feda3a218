#include "soak/rotating_transcript.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "transcript/transcript_reader.h"

namespace kyr {
namespace {

TEST(RotatingTranscript, SizesAndPaths) {
    EXPECT_EQ(ParseSizeBytes("64K"), std::optional<std::uint64_t>(65536));
    EXPECT_EQ(ParseSizeBytes("500M"), std::optional<std::uint64_t>(500ULL << 20));
    EXPECT_EQ(ParseSizeBytes("2G"), std::optional<std::uint64_t>(2ULL << 30));
    EXPECT_EQ(ParseSizeBytes("8192"), std::optional<std::uint64_t>(8192));
    for (const char* bad : {"", "1K", "4095", "M", "5T", "-5M", "1.5G", "99999999999G"}) {
        EXPECT_FALSE(ParseSizeBytes(bad)) << bad;
    }
    EXPECT_EQ(OlderPartPath("runs/rx-1.jsonl"), "runs/rx-1.1.jsonl");
    EXPECT_EQ(OlderPartPath("rx"), "rx.1");
}

// A long run keeps two files, each a whole transcript numbered from 1.
TEST(RotatingTranscript, KeepsTwoReadableParts) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "kyr_rotate";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "rx-1.jsonl").string();
    RotatingTranscript transcript;
    std::string error;
    const TranscriptHeader header{1, "2026-03-05T09:07:03.120Z", "kyr run 0.0.1", "127.0.0.1:9"};
    ASSERT_TRUE(transcript.Open(path, header, 8192, error)) << error;
    for (std::uint64_t seq = 1; seq <= 300; ++seq) {
        Record r;
        r.seq = seq;
        r.tUs = static_cast<std::int64_t>(seq) * 1000;
        r.time = "2026-03-05T09:07:03.120Z";
        r.conn = 1;
        r.dir = seq % 2 ? Direction::Tx : Direction::Rx;
        r.data = std::string(100, 'x');
        ASSERT_TRUE(transcript.Append(r)) << transcript.LastError();
    }
    EXPECT_GE(transcript.Rotations(), 2);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++files;
        const TranscriptReadResult read = ReadTranscriptFile(entry.path().string());
        ASSERT_TRUE(read.ok) << entry.path() << ": " << read.error.Text();
        ASSERT_FALSE(read.transcript.records.empty());
        EXPECT_EQ(read.transcript.records.front().seq, 1u) << entry.path();
        EXPECT_EQ(read.transcript.records.front().tUs, 0) << entry.path();
        EXPECT_LT(std::filesystem::file_size(entry.path()), 8192u + 400u) << entry.path();
    }
    EXPECT_EQ(files, 2u);
}

}  // namespace
}  // namespace kyr
