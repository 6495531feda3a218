#include "session/record_text.h"

#include <gtest/gtest.h>

#include <string>

#include "text/visible_bytes.h"

namespace kyr {
namespace {

using namespace std::string_literals;

Record Make(Direction dir, std::string data, std::uint64_t conn = 1) {
    Record r;
    r.dir = dir;
    r.conn = conn;
    r.data = std::move(data);
    return r;
}

const std::string kLogin =
    "POST /xmlrq HTTP/1.1\r\nContent-Length: 40\r\n\r\n<request id=\"G1000\">\r\n<login/>\r\n";
const std::string kLoginAnswer =
    "HTTP/1.1 200 OK\r\n\r\n<response id=\"G1000\" status=\"ok\">\r\n<session sid=\"7\"/>";

TEST(RecordIdOf, RequestIdForTxResponseIdForRxNoneForEvents) {
    EXPECT_EQ(RecordIdOf(Make(Direction::Tx, kLogin)), "G1000");
    EXPECT_EQ(RecordIdOf(Make(Direction::Rx, kLoginAnswer)), "G1000");
    EXPECT_EQ(RecordIdOf(Make(Direction::Rx, "a piece without an id")), "");
    Record event;
    event.event = "connected";
    EXPECT_EQ(RecordIdOf(event), "");
}

TEST(FirstLineOf, UpToTheFirstLineEndOrTheLimit) {
    EXPECT_EQ(FirstLineOf(Make(Direction::Tx, kLogin)), "POST /xmlrq HTTP/1.1");
    EXPECT_EQ(FirstLineOf(Make(Direction::Rx, "abcdef"), 4), "abcd");
    // Controls and bytes that are not UTF-8 as the project shows them everywhere.
    EXPECT_EQ(FirstLineOf(Make(Direction::Rx, "a\x01z\nnext"s)), "a\\x01z");
    EXPECT_EQ(FirstLineOf(Make(Direction::Rx, "\0\xE9\xC2\x85\\\tok\r\n"s)),
              "\\x00\\xe9\\xc2\\x85\\\\\\tok");
    // A two-byte character cut by the limit is left out, not shown in half.
    EXPECT_EQ(FirstLineOf(Make(Direction::Rx, "ab\xC3\xA9"), 3), "ab");
    Record event;
    event.event = "error: Connection refused";
    EXPECT_EQ(FirstLineOf(event), "error: Connection refused");
}

TEST(VisibleRawText, LineEndsTabsAndControlsWrittenOut) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\r\nb", "a\\r\\n\nb"},
        {"\tx\n", "\\tx\\n\n"},
        {"nul\0end"s, "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},       // UTF-8 kept as it is
        {"bad \xE9!", "bad \\xe9!"},          // not UTF-8: the byte's value
        {"\xE0\x80\x80", "\\xe0\\x80\\x80"},  // an overlong form is not UTF-8 either
        {"cut \xE2\x82", "cut \\xe2\\x82"},   // nor a cut sequence
        {"c1 \xC2\x85", "c1 \\xc2\\x85"},     // a C1 control: no font draws it
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VisibleRawText(c.in), c.out) << c.in;
    }
}

TEST(VisibleRawText, LongLinesAreBrokenNeverInsideACharacterOrAnEscape) {
    EXPECT_EQ(VisibleRawText("abcdefg", 3), "abc\ndef\ng");
    EXPECT_EQ(VisibleRawText("ab\r", 3), "ab\n\\r");  // "\r" is two bytes: it starts a line
    EXPECT_EQ(VisibleRawText("a\r", 3), "a\\r");
    EXPECT_EQ(VisibleRawText("a\nbcd", 2), "a\n\\n\nbc\nd");
    EXPECT_EQ(VisibleRawText("ab\xC3\xA9", 3), "ab\n\xC3\xA9");
}

// Every byte value and the sequences around the edges of UTF-8: the Raw view
// shows what VisibleBytes shows, with a line break after each "\n".
TEST(VisibleRawText, IsTheProjectsRuleWithLineBreaks) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
        all += "\xC2\x9F\xC2\xA0\xE2\x82\xAC\xF0\x9F\x98\x80\xED\xA0\x80 "s;
    }
    std::string shown = VisibleRawText(all, all.size() * 4);
    std::string withoutBreaks;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        withoutBreaks += shown[at];
        if (shown.compare(at, 3, "\\n\n") == 0) {
            withoutBreaks += 'n';
            at += 2;
        }
    }
    EXPECT_EQ(withoutBreaks, VisibleBytes(all));
}

TEST(VisibleRawWriter, PiecesOfAnySizeJoinToTheWholeText) {
    const std::string bytes = "ab\xE2\x82\xAC\r\n\xF0\x9F\x98\x80\xFF\x01long line of text\n\xC3"s;
    for (const std::size_t lineLimit : {3u, 4096u}) {
        const std::string whole = VisibleRawText(bytes, lineLimit);
        for (std::size_t count = 1; count <= bytes.size(); ++count) {
            VisibleRawWriter writer(bytes, lineLimit);
            std::string joined;
            int pieces = 0;
            while (!writer.Done()) {
                writer.Write(count, joined);
                ++pieces;
            }
            EXPECT_EQ(joined, whole) << "pieces of " << count;
            EXPECT_GE(pieces, static_cast<int>(bytes.size() / (count + 3)));
        }
    }
}

TEST(BodyOffset, AfterTheHeadOfARequestOrAnAnswer) {
    EXPECT_EQ(BodyOffset(kLogin), kLogin.find("<request"));
    EXPECT_EQ(BodyOffset(kLoginAnswer), kLoginAnswer.find("<response"));
    EXPECT_EQ(BodyOffset("<response id=\"G1\"/>"), 0u);
    EXPECT_EQ(BodyOffset("HTTP/1.1 200 OK\r\nContent-"), 25u);  // head not yet ended: no body
}

TEST(AnswerIndexFor, TheNextAnswerWithTheSameIdOnTheSameConnection) {
    SessionStore store;
    store.Append(Make(Direction::Tx, kLogin));                      // 0
    store.Append(Make(Direction::Rx, "<response id=\"G1002\"/>"));  // 1: another id
    store.Append(Make(Direction::Rx, kLoginAnswer, 2));             // 2: another connection
    store.Append(Make(Direction::Rx, kLoginAnswer));                // 3
    store.Append(Make(Direction::Rx, kLoginAnswer));                // 4
    EXPECT_EQ(AnswerIndexFor(store, 0), 3u);
    EXPECT_EQ(AnswerIndexFor(store, 0, 2), std::nullopt);  // beyond the horizon
    EXPECT_EQ(AnswerIndexFor(store, 3), std::nullopt);     // not a request
    store.Append(Make(Direction::Tx, "no id at all"));
    EXPECT_EQ(AnswerIndexFor(store, 5), std::nullopt);
}

}  // namespace
}  // namespace kyr
