// Exchanges handed out as they complete: the same exchanges in the same
// order as the whole-file framing, while only the open ones are held.

#include "transcript/exchange_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transcript/transcript_line.h"

namespace kyr {
namespace {

const std::string kReq1 = "POST /xmlrq HTTP/1.1\r\nContent-Length: 4\r\n\r\n<a/>";
const std::string kReq2 = "POST /xmlrq HTTP/1.1\r\nContent-Length: 4\r\n\r\n<b/>";

Record Bytes(std::uint64_t conn, Direction dir, std::string data) {
    Record r;
    r.conn = conn;
    r.dir = dir;
    r.data = std::move(data);
    return r;
}

Record Event(std::uint64_t conn, std::string event) {
    Record r;
    r.conn = conn;
    r.event = std::move(event);
    return r;
}

// "conn:request-body>answer" for each exchange, e.g. "1:<a/>>ok".
std::string Shape(const std::vector<Exchange>& exchanges) {
    std::string out;
    for (const Exchange& e : exchanges) {
        // Built by appending, which GCC 12's -Wrestrict does not misread.
        const std::size_t body = e.request.find("\r\n\r\n");
        out.append(std::to_string(e.conn)).append(":");
        out.append(body == std::string::npos ? e.request : e.request.substr(body + 4));
        out.append(e.requestWhole ? "" : "(cut)").append(">").append(e.AnswerBytes()).append(" ");
    }
    return out;
}

// The records as one transcript of `segments` segments (each the same records).
std::string TextOf(const std::vector<Record>& records, int segments) {
    std::string text;
    std::uint64_t seq = 0;
    for (int s = 0; s < segments; ++s) {
        text += HeaderLine(TranscriptHeader{1, "c", "t", "127.0.0.1:1"});
        for (Record r : records) {
            r.seq = ++seq;
            r.time.assign(1, 't');
            text += RecordLine(r);
        }
    }
    return text;
}

// What an ExchangeFramer gives when asked after every record.
std::vector<Exchange> Framed(const std::vector<Record>& records) {
    std::vector<Exchange> out;
    ExchangeFramer framer;
    for (const Record& r : records) {
        framer.Add(r);
        for (Exchange& e : framer.TakeReady()) {
            out.push_back(std::move(e));
        }
    }
    for (Exchange& e : framer.Finish()) {
        out.push_back(std::move(e));
    }
    return out;
}

struct Case {
    const char* name;
    std::vector<Record> records;
};

// Connections that interleave, close, end inside a request, or answer
// before any request: the order is the whole-file framing's.
std::vector<Case> Cases() {
    return {
        {"one connection",
         {Bytes(1, Direction::Tx, kReq1), Bytes(1, Direction::Rx, "o"),
          Bytes(1, Direction::Rx, "k"), Bytes(1, Direction::Tx, kReq2),
          Bytes(1, Direction::Rx, "two")}},
        {"two connections interleaved",
         {Bytes(1, Direction::Tx, kReq1), Bytes(2, Direction::Tx, kReq2),
          Bytes(2, Direction::Rx, "b"), Bytes(1, Direction::Rx, "a"),
          Bytes(2, Direction::Tx, kReq1), Bytes(1, Direction::Tx, kReq2),
          Bytes(1, Direction::Rx, "c"), Bytes(2, Direction::Rx, "d")}},
        {"a reconnect, the first closed",
         {Bytes(1, Direction::Tx, kReq1), Bytes(1, Direction::Rx, "a"), Event(1, "closed"),
          Bytes(2, Direction::Tx, kReq2), Bytes(2, Direction::Rx, "b"),
          Event(2, "closed by peer")}},
        {"a connection ends inside a request",
         {Bytes(1, Direction::Tx, kReq1.substr(0, 20)), Bytes(2, Direction::Tx, kReq2),
          Bytes(2, Direction::Rx, "b"), Event(1, "error: reset")}},
        {"an answer before any request",
         {Bytes(3, Direction::Rx, "hello"), Bytes(3, Direction::Tx, kReq1),
          Bytes(3, Direction::Rx, "a")}},
        {"two requests in one piece, then split",
         {Bytes(1, Direction::Tx, kReq1 + kReq2.substr(0, 7)),
          Bytes(1, Direction::Tx, kReq2.substr(7)), Bytes(1, Direction::Rx, "x")}},
    };
}

TEST(ExchangeStream, GivesTheWholeFileFramingInItsOrder) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string expected = Shape(ExchangesOf(c.records));
        EXPECT_EQ(Shape(Framed(c.records)), expected);
        for (const std::size_t segment : {0U, 1U, 2U}) {
            const std::string text = TextOf(c.records, 2);
            ExchangeStream stream({}, segment);
            stream.OpenText(text, "f");
            std::vector<Exchange> got;
            Exchange e;
            while (stream.Next(e)) {
                got.push_back(std::move(e));
            }
            EXPECT_FALSE(stream.Failed()) << stream.Error().Text();
            EXPECT_TRUE(stream.Ended());
            EXPECT_EQ(stream.Segments(), 2u);
            EXPECT_EQ(Shape(got), segment == 0 ? expected + expected : expected);
        }
    }
}

TEST(ExchangeStream, ACompleteExchangeIsGivenBeforeTheFileEnds) {
    ExchangeFramer framer;
    framer.Add(Bytes(1, Direction::Tx, kReq1));
    framer.Add(Bytes(1, Direction::Rx, "a"));
    EXPECT_TRUE(framer.TakeReady().empty());  // more of its answer may come
    framer.Add(Bytes(1, Direction::Tx, kReq2));
    EXPECT_EQ(Shape(framer.TakeReady()), "1:<a/>>a ");
    framer.Add(Bytes(2, Direction::Tx, kReq1));
    framer.Add(Event(1, "closed by peer"));
    EXPECT_EQ(Shape(framer.TakeReady()), "1:<b/>> ");  // connection 2's is open
    framer.Add(Event(2, "closed"));
    EXPECT_EQ(Shape(framer.TakeReady()), "2:<a/>> ");
    EXPECT_TRUE(framer.Finish().empty());
}

TEST(ExchangeStream, HoldsOnlyTheOpenExchanges) {
    // A long session on one connection: each exchange is given as the next
    // request comes, so one is held at a time.
    ExchangeFramer framer;
    std::size_t given = 0;
    for (int i = 0; i < 1000; ++i) {
        framer.Add(Bytes(1, Direction::Tx, kReq1));
        framer.Add(Bytes(1, Direction::Rx, "a"));
        const std::vector<Exchange> ready = framer.TakeReady();
        ASSERT_EQ(ready.size(), i == 0 ? 0u : 1u);
        given += ready.size();
    }
    EXPECT_EQ(given, 999u);
    EXPECT_EQ(framer.Finish().size(), 1u);
}

// A connection that asked once, had its whole answer and then stayed open
// and idle (a console left connected beside a busy client) does not hold
// back everything after it.
TEST(ExchangeStream, AnIdleConnectionWithItsAnswerDoesNotHoldTheRest) {
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    ExchangeFramer framer;
    framer.Add(Bytes(1, Direction::Tx, kReq1));
    framer.Add(Bytes(1, Direction::Rx, answer));
    std::size_t given = 0;
    std::size_t mostHeld = 0;
    for (std::size_t i = 0; i < 3 * ExchangeFramer::kMaxHeld; ++i) {
        framer.Add(Bytes(2, Direction::Tx, kReq2));
        framer.Add(Bytes(2, Direction::Rx, "b"));
        given += framer.TakeReady().size();
        mostHeld = std::max(mostHeld, i + 1 - given);
    }
    EXPECT_LE(mostHeld, ExchangeFramer::kMaxHeld + 1);
    // One whose answer is not whole yet is waited for: more may come.
    ExchangeFramer waiting;
    waiting.Add(Bytes(1, Direction::Tx, kReq1));
    waiting.Add(Bytes(1, Direction::Rx, answer.substr(0, 20)));
    for (std::size_t i = 0; i < 2 * ExchangeFramer::kMaxHeld; ++i) {
        waiting.Add(Bytes(2, Direction::Tx, kReq2));
        ASSERT_TRUE(waiting.TakeReady().empty());
    }
    waiting.Add(Bytes(1, Direction::Rx, answer.substr(20)));
    const std::vector<Exchange> ready = waiting.TakeReady();
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready.front().AnswerBytes(), answer);
}

TEST(ExchangeStream, BytesAfterAGivenExchangeOfAClosedConnectionStandAlone) {
    ExchangeFramer framer;
    framer.Add(Bytes(1, Direction::Tx, kReq1));
    framer.Add(Event(1, "closed"));
    EXPECT_EQ(Shape(framer.TakeReady()), "1:<a/>> ");
    framer.Add(Bytes(1, Direction::Rx, "late"));
    EXPECT_EQ(Shape(framer.Finish()), "1:>late ");
}

TEST(ExchangeStream, ABadLineIsAnErrorWithItsPlace) {
    const std::string text =
        TextOf({Bytes(1, Direction::Tx, kReq1), Bytes(1, Direction::Rx, "a")}, 1) + "{oops\n";
    ExchangeStream stream;
    stream.OpenText(text, "f");
    Exchange e;
    EXPECT_FALSE(stream.Next(e));
    EXPECT_TRUE(stream.Failed());
    EXPECT_EQ(stream.Error().Text().substr(0, 4), "f:4:");
}

}  // namespace
}  // namespace kyr
