#include "transcript/password_masker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

const std::string kLogin =
    "POST /xmlrq HTTP/1.1\r\nContent-Length: 99\r\n\r\n"
    "<request id=\"G1000\"><user name=\"admin\" password=\"s3cr&amp;t\" "
    "authentication=\"embedded\" /></request>\r\n";
const std::string kMasked =
    "POST /xmlrq HTTP/1.1\r\nContent-Length: 99\r\n\r\n"
    "<request id=\"G1000\"><user name=\"admin\" password=\"**********\" "
    "authentication=\"embedded\" /></request>\r\n";

// Feeds text in pieces of the given sizes (the last piece takes the rest);
// checks that no output ever carries a password byte in clear.
std::string FeedInPieces(const std::string& text, std::size_t pieceSize) {
    PasswordMasker m;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += pieceSize) {
        const std::string part = m.Feed(text.substr(i, pieceSize));
        EXPECT_EQ(part.find("s3cr"), std::string::npos);
        EXPECT_EQ(part.find("amp;"), std::string::npos);
        EXPECT_LE(m.HeldBytes(), 9u);
        out += part;
    }
    return out + m.Flush();
}

TEST(PasswordMasker, MasksEachValueByteHoweverTheBytesAreCut) {
    for (std::size_t piece = 1; piece <= kLogin.size(); ++piece) {
        EXPECT_EQ(FeedInPieces(kLogin, piece), kMasked) << "pieces of " << piece;
    }
}

TEST(PasswordMasker, KeepsEverythingElse) {
    const std::string texts[] = {
        "<request id=\"G1200\" sid=\"abc\"><x name=\"password\"/></request>",
        "passwor",
        "password",
        "password=",
        "password=x",
        std::string("\0\x01\xff", 3),
    };
    for (const std::string& t : texts) {
        EXPECT_EQ(FeedInPieces(t, 1), t) << t;
        EXPECT_EQ(FeedInPieces(t, 100), t) << t;
    }
}

TEST(PasswordMasker, SingleQuotesAndSeveralRequests) {
    const std::string two = "<u password='ab'/><u password=\"\"/><u password=\"cd\"/>";
    EXPECT_EQ(FeedInPieces(two, 3), "<u password='**'/><u password=\"\"/><u password=\"**\"/>");
}

TEST(PasswordMasker, HoldsBackAPossibleAttributeNameOnly) {
    PasswordMasker m;
    EXPECT_EQ(m.Feed("<user pass"), "<user ");
    EXPECT_EQ(m.HeldBytes(), 4u);
    EXPECT_EQ(m.Feed("word=\"s"), "password=\"*");
    EXPECT_EQ(m.HeldBytes(), 0u);
    EXPECT_EQ(m.Feed("ecret"), "*****");
    EXPECT_EQ(m.Feed("\" x=\"1\"/>"), "\" x=\"1\"/>");
    EXPECT_EQ(m.Flush(), "");
}

}  // namespace
}  // namespace kyr
