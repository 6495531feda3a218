#include "capture/capture_sniff.h"

#include <gtest/gtest.h>

#include <string>

namespace kyr::capture {
namespace {

struct Case {
    const char* name;
    std::string bytes;
    bool capture;
};

TEST(CaptureSniff, FirstBytesDecideWhetherAFileIsACapture) {
    const Case cases[] = {
        {"pcap, microseconds, little endian", std::string("\xd4\xc3\xb2\xa1\x02\x00", 6), true},
        {"pcap, microseconds, big endian", std::string("\xa1\xb2\xc3\xd4", 4), true},
        {"pcap, nanoseconds, little endian", std::string("\x4d\x3c\xb2\xa1", 4), true},
        {"pcap, nanoseconds, big endian", std::string("\xa1\xb2\x3c\x4d", 4), true},
        {"pcapng section header", std::string("\x0a\x0d\x0d\x0a\x1c\x00", 6), true},
        {"a transcript", R"({"kyr_transcript":1})", false},
        {"three bytes of a magic", std::string("\xd4\xc3\xb2", 3), false},
        {"empty", "", false},
        {"a magic one byte late", std::string(" \xd4\xc3\xb2\xa1", 5), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartsLikeCapture(c.bytes), c.capture) << c.name;
    }
}

TEST(CaptureSniff, FilesAreJudgedByTheirFirstBytes) {
    EXPECT_TRUE(LooksLikeCapture(std::string(KYR_FIXTURES_DIR) + "/repair.pcap"));
    EXPECT_TRUE(LooksLikeCapture(std::string(KYR_FIXTURES_DIR) + "/repair.pcapng"));
    EXPECT_FALSE(LooksLikeCapture(std::string(KYR_FIXTURES_DIR) + "/console_session.jsonl"));
    EXPECT_FALSE(LooksLikeCapture(std::string(KYR_FIXTURES_DIR) + "/no such file.pcap"));
}

}  // namespace
}  // namespace kyr::capture
