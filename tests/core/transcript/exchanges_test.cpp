#include "transcript/exchanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

const std::string kReq1 = "POST /xmlrq HTTP/1.1\r\nContent-Length: 4\r\n\r\n<a/>";
const std::string kReq2 = "POST /xmlrq HTTP/1.1\r\nContent-Length: 4\r\n\r\n<b/>";

Record Bytes(std::uint64_t conn, Direction dir, std::string data, std::int64_t t) {
    Record r;
    r.conn = conn;
    r.dir = dir;
    r.data = std::move(data);
    r.tUs = t;
    return r;
}

TEST(Exchanges, RequestsByLengthAnswersByArrival) {
    const std::vector<Record> records = {
        Bytes(1, Direction::Tx, kReq1.substr(0, 10), 1),
        Bytes(1, Direction::Tx, kReq1.substr(10) + kReq2.substr(0, 3), 2),
        Bytes(1, Direction::Rx, "ans", 3),
        Bytes(1, Direction::Rx, "wer1", 4),
        Bytes(1, Direction::Tx, kReq2.substr(3), 5),
        Bytes(1, Direction::Rx, "answer2", 6),
    };
    const std::vector<Exchange> ex = ExchangesOf(records);
    ASSERT_EQ(ex.size(), 2u);
    EXPECT_EQ(ex[0].request, kReq1);
    EXPECT_EQ(ex[0].requestTUs, 2);
    ASSERT_EQ(ex[0].answer.size(), 2u);
    EXPECT_EQ(ex[0].answer[0].bytes, "ans");
    EXPECT_EQ(ex[0].answer[1].tUs, 4);
    EXPECT_EQ(ex[0].AnswerBytes(), "answer1");
    EXPECT_EQ(ex[1].request, kReq2);
    EXPECT_EQ(ex[1].AnswerBytes(), "answer2");
    EXPECT_EQ(ex[1].AnswerSize(), 7u);
}

TEST(Exchanges, ConnectionsKeptApartAndLooseEndsKept) {
    const std::vector<Record> records = {
        Bytes(2, Direction::Rx, "hello first", 1), Bytes(1, Direction::Tx, kReq1, 2),
        Bytes(2, Direction::Tx, kReq2, 3),         Bytes(1, Direction::Rx, "for a", 4),
        Bytes(2, Direction::Rx, "for b", 5),       Bytes(1, Direction::Tx, "POST /xml", 6),
    };
    const std::vector<Exchange> ex = ExchangesOf(records);
    ASSERT_EQ(ex.size(), 4u);
    EXPECT_EQ(ex[0].conn, 2u);
    EXPECT_EQ(ex[0].request, "");
    EXPECT_EQ(ex[0].AnswerBytes(), "hello first");
    EXPECT_EQ(ex[1].AnswerBytes(), "for a");
    EXPECT_EQ(ex[2].AnswerBytes(), "for b");
    EXPECT_EQ(ex[3].conn, 1u);
    EXPECT_EQ(ex[3].request, "POST /xml");
    EXPECT_FALSE(ex[3].requestWhole);
}

// Taking the bytes out of the records frames the same exchanges, whole
// requests, requests over several records and several in one record alike.
TEST(Exchanges, FramingThatTakesTheRecordsGivesTheSame) {
    const std::vector<std::vector<Record>> fixtures = {
        {Bytes(1, Direction::Tx, kReq1.substr(0, 10), 1),
         Bytes(1, Direction::Tx, kReq1.substr(10) + kReq2.substr(0, 3), 2),
         Bytes(1, Direction::Rx, "ans", 3), Bytes(1, Direction::Tx, kReq2.substr(3), 5),
         Bytes(1, Direction::Rx, "answer2", 6)},
        {Bytes(2, Direction::Rx, "hello first", 1), Bytes(1, Direction::Tx, kReq1, 2),
         Bytes(2, Direction::Tx, kReq2 + kReq1, 3), Bytes(1, Direction::Rx, "for a", 4),
         Bytes(2, Direction::Rx, "for b", 5), Bytes(1, Direction::Tx, "POST /xml", 6)},
    };
    for (const std::vector<Record>& records : fixtures) {
        const std::vector<Exchange> copied = ExchangesOf(records);
        std::vector<Record> given = records;
        const std::vector<Exchange> taken = ExchangesOf(std::move(given));
        ASSERT_EQ(taken.size(), copied.size());
        for (std::size_t i = 0; i < copied.size(); ++i) {
            EXPECT_EQ(taken[i].conn, copied[i].conn);
            EXPECT_EQ(taken[i].request, copied[i].request);
            EXPECT_EQ(taken[i].requestWhole, copied[i].requestWhole);
            EXPECT_EQ(taken[i].requestTUs, copied[i].requestTUs);
            EXPECT_EQ(taken[i].AnswerBytes(), copied[i].AnswerBytes());
            EXPECT_EQ(taken[i].answer.size(), copied[i].answer.size());
        }
    }
}

// Segment after segment through one framer: conn 1 of the second is not
// conn 1 of the first, so a request cut short at the end of one does not
// join the next one's bytes.
TEST(Exchanges, AFramerStartsAfreshForEachSegment) {
    ExchangeFramer framer;
    framer.Add(Bytes(1, Direction::Tx, kReq1, 1));
    framer.Add(Bytes(1, Direction::Rx, "answer1", 2));
    framer.Add(Bytes(1, Direction::Tx, "POST /xml", 3));
    const std::vector<Exchange> first = framer.Finish();
    framer.Add(Bytes(1, Direction::Tx, kReq2, 1));
    framer.Add(Bytes(1, Direction::Rx, "answer2", 2));
    const std::vector<Exchange> second = framer.Finish();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].AnswerBytes(), "answer1");
    EXPECT_EQ(first[1].request, "POST /xml");
    EXPECT_FALSE(first[1].requestWhole);
    EXPECT_EQ(first[1].requestTUs, 3);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].request, kReq2);
    EXPECT_EQ(second[0].AnswerBytes(), "answer2");
}

}  // namespace
}  // namespace kyr
