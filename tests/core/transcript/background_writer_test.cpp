#include "transcript/background_writer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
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

// While it lives, files this process writes may not grow past `bytes`, and a
// write beyond fails with EFBIG instead of ending the process with SIGXFSZ:
// a full disk as a file sees it, on any file system and without root.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// The header goes to a real file; the records then meet a full disk. The
// writer must say so with the file's name and the system's reason, and leave
// the file readable up to its last whole line.
TEST(BackgroundWriter, AFullDiskIsReported) {
    const std::string path = std::string(::testing::TempDir()) + "/kyr_background_full.jsonl";
    BackgroundTranscriptWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, TranscriptHeader{1, "c", "t", "d"}, error)) << error;
    {
        const FileSizeLimit full(64 * 1024);
        bool accepted = true;
        for (std::uint64_t i = 1; i <= 100 && accepted; ++i) {
            accepted = writer.Append(Bytes(i, std::string(10000, 'x')));
        }
        EXPECT_FALSE(writer.Close());
    }
    EXPECT_EQ(writer.LastError(), path + ": File too large");
    const TranscriptReadResult r = ReadTranscriptFile(path);
    ASSERT_TRUE(r.ok) << r.error.Text();
    EXPECT_FALSE(r.transcript.cutShort);  // no half line at the end
    EXPECT_GT(r.transcript.records.size(), 0u);
    EXPECT_LT(r.transcript.records.size(), 100u);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace kyr
