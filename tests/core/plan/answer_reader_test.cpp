#include "plan/answer_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

const std::string kAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5\r\n"
    "Connection: keep-alive\r\n\r\n<a/>\n";

TEST(AnswerReader, WholeAnswersInAnySlicing) {
    const std::string two = kAnswer + kAnswer;
    for (std::size_t piece = 1; piece <= two.size(); ++piece) {
        AnswerReader reader;
        std::vector<std::string> answers;
        for (std::size_t at = 0; at < two.size(); at += piece) {
            reader.Append(std::string_view(two).substr(at, piece));
            while (auto answer = reader.Take()) {
                answers.push_back(*answer);
            }
        }
        ASSERT_EQ(answers.size(), 2u) << piece;
        EXPECT_EQ(answers[0], kAnswer);
        EXPECT_EQ(answers[1], kAnswer);
        EXPECT_TRUE(reader.Broken().empty());
        EXPECT_TRUE(reader.Pending().empty());
    }
}

TEST(AnswerReader, ContentLengthIsFoundInAnyLetterCase) {
    AnswerReader reader;
    reader.Append("HTTP/1.1 400 Bad Request\r\ncontent-LENGTH:  3 \r\n\r\nbad");
    EXPECT_EQ(reader.Take(), "HTTP/1.1 400 Bad Request\r\ncontent-LENGTH:  3 \r\n\r\nbad");
}

TEST(AnswerReader, BytesThatAreNoAnswerBreakTheReader) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<response id=\"G1000\"/>", "the answer is not HTTP"},
        {"HTTX", "the answer is not HTTP"},
        {std::string("\0\0", 2), "the answer is not HTTP"},
        {"HTTP/1.1 200 OK\r\n\r\n<a/>", "the answer has no Content-Length"},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n",
         "the answer's Content-Length cannot be read"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n",
         "the answer's Content-Length cannot be read"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 9999999999\r\n\r\n",
         "the answer's Content-Length 9999999999 is over the limit of 16777216 bytes"},
        {"HTTP/1.1 200 OK\r\nX: " + std::string(70000, 'x'), "the answer's head is over 64 KiB"},
    };
    for (const auto& [bytes, reason] : cases) {
        AnswerReader reader;
        reader.Append(bytes);
        EXPECT_FALSE(reader.Take()) << reason;
        EXPECT_EQ(reader.Broken(), reason);
        reader.Append(kAnswer);
        EXPECT_FALSE(reader.Take()) << "stays broken";
    }
}

// A 200 MB answer is refused on its head, before its body costs memory, with
// the limit and what raises it.
TEST(AnswerReader, ABodyOverTheLimitIsRefusedByItsHead) {
    AnswerReader reader(1000, "--max-answer-bytes raises it");
    reader.Append("HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n<response");
    EXPECT_FALSE(reader.Take());
    EXPECT_EQ(reader.Broken(),
              "the answer's Content-Length 209715200 is over the limit of 1000 bytes "
              "(--max-answer-bytes raises it)");
    AnswerReader roomy(1000);
    roomy.Append("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'x'));
    EXPECT_TRUE(roomy.Take());
}

TEST(AnswerReader, BodyAndStart) {
    EXPECT_EQ(AnswerBody(kAnswer), "<a/>\n");
    EXPECT_EQ(AnswerBody("no head end"), "");
    EXPECT_EQ(AnswerStart(kAnswer, 8), "HTTP/1.1");
    EXPECT_EQ(AnswerStart(std::string("a\0b", 3)), std::string("a\0b", 3));  // shown by each report
}

}  // namespace
}  // namespace kyr
