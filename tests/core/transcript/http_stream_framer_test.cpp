#include "transcript/http_stream_framer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

const std::string kA = "POST /xmlrq HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello";
const std::string kB = "HTTP/1.1 200 OK\r\ncontent-length:  3 \r\n\r\nabc";
const std::string kEmpty = "HTTP/1.1 400 Bad Request\r\n\r\n";

// Message sizes found when text is fed in pieces of pieceSize bytes.
std::vector<std::uint64_t> SizesFed(const std::string& text, std::size_t pieceSize) {
    HttpStreamFramer f;
    std::vector<std::uint64_t> sizes;
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size(); i += pieceSize) {
        const std::string piece = text.substr(i, pieceSize);
        for (const auto& m : f.Feed(piece)) {
            sizes.push_back(m.size);
            EXPECT_EQ(i + m.endInPiece - at, m.size);
            at = i + m.endInPiece;
        }
    }
    return sizes;
}

TEST(HttpStreamFramer, FindsEveryEndHoweverFed) {
    const std::string stream = kA + kB + kEmpty + kA;
    const std::vector<std::uint64_t> expected = {kA.size(), kB.size(), kEmpty.size(), kA.size()};
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        EXPECT_EQ(SizesFed(stream, piece), expected) << piece;
    }
}

TEST(HttpStreamFramer, KeepsHeadAndBodyStart) {
    HttpStreamFramer f;
    const auto done = f.Feed(kA + "POST");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].head, "POST /xmlrq HTTP/1.1\r\nContent-Length: 5");
    EXPECT_EQ(done[0].bodyStart, "hello");
    EXPECT_EQ(f.PendingBytes(), 4u);
}

TEST(HttpStreamFramer, BigBodyIsCountedNotKept) {
    HttpStreamFramer f;
    EXPECT_TRUE(f.Feed("HTTP/1.1 200 OK\r\nContent-Length: 50000000\r\n\r\n").empty());
    const std::string mb(1000000, 'x');
    for (int i = 0; i < 49; ++i) {
        EXPECT_TRUE(f.Feed(mb).empty());
    }
    const auto done = f.Feed(mb);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].bodyStart.size(), HttpStreamFramer::kBodyStart);
}

TEST(HttpStreamFramer, UnreadableLengthOrEndlessHeadStopsFraming) {
    HttpStreamFramer bad;
    EXPECT_TRUE(bad.Feed("POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\nhello" + kA).empty());
    EXPECT_TRUE(bad.Lost());
    HttpStreamFramer endless;
    EXPECT_TRUE(endless.Feed(std::string(HttpStreamFramer::kMaxHead + 10, 'h')).empty());
    EXPECT_TRUE(endless.Lost());
}

TEST(HttpStreamFramer, ContentLengthValues) {
    struct Case {
        const char* head;
        std::int64_t length;
    };
    const Case cases[] = {
        {"POST / HTTP/1.1\r\nContent-Length: 12", 12},
        {"POST / HTTP/1.1\r\nCONTENT-LENGTH:0", 0},
        {"POST / HTTP/1.1\r\nHost: x", kNoLength},
        {"POST / HTTP/1.1\r\nContent-Length: -1", kUnreadableLength},
        {"POST / HTTP/1.1\r\nContent-Length: 1234567890123456789", kUnreadableLength},
        {"POST / HTTP/1.1\r\nContent-Length:", kUnreadableLength},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DeclaredContentLength(c.head), c.length) << c.head;
    }
    EXPECT_EQ(HttpBodyOf(kA), "hello");
    EXPECT_EQ(HttpBodyOf("no head end"), "");
}

}  // namespace
}  // namespace kyr
