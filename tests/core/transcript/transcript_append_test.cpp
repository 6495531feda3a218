#include "transcript/transcript_append.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kyr {
namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    "{\"kyr_transcript\":1,\"created\":\"2026-12-25T23:00:00.000Z\",\"tool\":\"kyr-console "
    "0.0.25\",\"device\":\"127.0.0.1:8080\"}\n";
const std::string kRecord =
    "{\"seq\":1,\"t_us\":0,\"time\":\"2026-12-25T23:00:00.000Z\",\"conn\":1,\"dir\":\"event\","
    "\"event\":\"connect\"}\n";

class TranscriptAppend : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kyr_append_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        path_ = (dir_ / "session.jsonl").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string Read() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(TranscriptAppend, AMissingOrEmptyFileIsLeftForTheWriter) {
    AppendPreparation missing = PrepareTranscriptAppend(path_);
    EXPECT_TRUE(missing.ok) << missing.error;
    EXPECT_FALSE(fs::exists(path_));
    Write("");
    EXPECT_TRUE(PrepareTranscriptAppend(path_).ok);
}

TEST_F(TranscriptAppend, AWholeTranscriptIsKeptByteForByte) {
    Write(kHeader + kRecord + kHeader + kRecord);
    const AppendPreparation prepared = PrepareTranscriptAppend(path_);
    EXPECT_TRUE(prepared.ok) << prepared.error;
    EXPECT_EQ(prepared.note, "");
    EXPECT_EQ(Read(), kHeader + kRecord + kHeader + kRecord);
}

TEST_F(TranscriptAppend, ALineCutShortIsCutOffAndSaid) {
    // A cut line longer than the chunk the end is searched in.
    const std::string cut = "{\"seq\":2,\"t_us\":5,\"data\":\"" + std::string(70000, 'A');
    Write(kHeader + kRecord + cut);
    const AppendPreparation prepared = PrepareTranscriptAppend(path_);
    ASSERT_TRUE(prepared.ok) << prepared.error;
    EXPECT_EQ(Read(), kHeader + kRecord);
    EXPECT_EQ(prepared.note, path_ + ": its last " + std::to_string(cut.size()) +
                                 " bytes, a line cut short when the writer stopped, were cut off");
}

TEST_F(TranscriptAppend, AFileThatIsNotATranscriptIsRefusedUntouched) {
    for (const std::string& bytes :
         {std::string("notes of the night shift\nmore\n"), std::string("no line end at all"),
          std::string("{\"kyr_transcript\":2}\n"), kHeader.substr(0, 30)}) {
        SCOPED_TRACE(bytes);
        Write(bytes);
        const AppendPreparation prepared = PrepareTranscriptAppend(path_);
        EXPECT_FALSE(prepared.ok);
        EXPECT_EQ(prepared.error.rfind(path_ + ": not a transcript (line 1: ", 0), 0U)
            << prepared.error;
        EXPECT_EQ(Read(), bytes);
    }
}

TEST_F(TranscriptAppend, AFolderIsRefused) {
    const AppendPreparation prepared = PrepareTranscriptAppend(dir_.string());
    EXPECT_FALSE(prepared.ok);
    EXPECT_EQ(prepared.error.rfind(dir_.string() + ": ", 0), 0U) << prepared.error;
}

}  // namespace
}  // namespace kyr
