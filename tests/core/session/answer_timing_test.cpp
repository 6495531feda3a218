#include "session/answer_timing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

// One record each: 'c' connect, 't' a request with the id, 'r' bytes from the device.
struct Step {
    char kind;
    std::string bytes;  // the id for 't', the bytes for 'r'
    std::int64_t atUs;
    std::uint64_t conn = 1;
};

SessionStore StoreOf(const std::vector<Step>& steps) {
    SessionStore store;
    std::uint64_t seq = 0;
    for (const Step& s : steps) {
        Record r;
        r.seq = ++seq;
        r.tUs = s.atUs;
        r.conn = s.conn;
        if (s.kind == 'c') {
            r.dir = Direction::Event;
            r.event = "connect";
        } else if (s.kind == 't') {
            r.dir = Direction::Tx;
            r.data = "POST /xmlrq HTTP/1.1\r\nContent-Length: 20\r\n\r\n<request id=\"" + s.bytes +
                     "\"/>";
        } else {
            r.dir = Direction::Rx;
            r.data = s.bytes;
        }
        store.Append(r);
    }
    return store;
}

// An answer with the id, whole: head and a 34-byte body.
std::string Answer(const std::string& id) {
    return "HTTP/1.1 200 OK\r\nContent-Length: 34\r\n\r\n<response id=\"" + id +
           "\" status=\"ok\"/>";
}

TEST(RoundTripText, AWholeAnswerIsTimedToItsArrival) {
    const SessionStore store =
        StoreOf({{'c', "", 0}, {'t', "G1000", 1000}, {'r', Answer("G1000"), 1412}});
    EXPECT_EQ(RoundTripText(store, 1), "Request G1000: answered by record 3 after 0.412 ms");
}

TEST(RoundTripText, ASplitAnswerShowsItsFirstAndLastByteNotThePieceWithTheId) {
    // The first piece holds part of the head; the id comes in the second,
    // 21 ms later; the last byte, 41 ms after the request.
    const std::string answer = Answer("G1002");
    ASSERT_EQ(answer.size(), 73U);  // the id at bytes 53 to 57
    const SessionStore store = StoreOf({{'c', "", 0},
                                        {'t', "G1002", 1000},
                                        {'r', answer.substr(0, 10), 1900},
                                        {'r', answer.substr(10, 50), 22000},
                                        {'r', answer.substr(60), 42203}});
    EXPECT_EQ(RoundTripText(store, 1),
              "Request G1002: answered by records 3 to 5, first byte after 0.900 ms, last byte "
              "after 41.203 ms");
}

TEST(RoundTripText, PipelinedAnswersGoToTheirRequestsInOrder) {
    // Two requests with one id before any answer, both answers in one
    // arrival, the second one's end in the next.
    const std::string a = Answer("G1099");
    const std::string b = Answer("G1099");
    const SessionStore store = StoreOf({{'c', "", 0},
                                        {'t', "G1099", 1000},
                                        {'t', "G1099", 2000},
                                        {'r', a + b.substr(0, 20), 5000},
                                        {'r', b.substr(20), 9000}});
    EXPECT_EQ(RoundTripText(store, 1), "Request G1099: answered by record 4 after 4.000 ms");
    EXPECT_EQ(RoundTripText(store, 2),
              "Request G1099: answered by records 4 to 5, first byte after 3.000 ms, last byte "
              "after 7.000 ms");
}

TEST(RoundTripText, OtherConnectionsAndEarlierAnswersAreNotTheAnswer) {
    const SessionStore store = StoreOf({{'c', "", 0},
                                        {'t', "G1000", 100},
                                        {'r', Answer("G1000"), 200},
                                        {'c', "", 300, 2},
                                        {'t', "G1000", 400, 2},
                                        {'r', Answer("G1000"), 900, 1},
                                        {'r', Answer("G1000"), 1400, 2}});
    EXPECT_EQ(RoundTripText(store, 4), "Request G1000: answered by record 7 after 1.000 ms");
}

TEST(RoundTripText, NoAnswerYet) {
    const std::string answer = Answer("G1000");
    const SessionStore store =
        StoreOf({{'c', "", 0}, {'t', "G1000", 100}, {'r', answer.substr(0, 50), 200}});
    EXPECT_EQ(RoundTripText(store, 1), "Request G1000: no answer with its id (yet)");
    EXPECT_FALSE(AnswerSpanFor(store, 1));
}

TEST(RoundTripText, AnAnswerWithoutContentLengthIsTimedToThePieceWithItsId) {
    const SessionStore store = StoreOf({{'c', "", 0},
                                        {'t', "G1000", 100},
                                        {'r', "HTTP/1.1 200 OK\r\n\r\n", 300},
                                        {'r', "<response id=\"G1000\"/>", 700}});
    EXPECT_EQ(RoundTripText(store, 1), "Request G1000: answered by record 4 after 0.600 ms");
}

}  // namespace
}  // namespace kyr
