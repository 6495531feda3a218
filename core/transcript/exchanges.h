#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "transcript/http_stream_framer.h"
#include "transcript/record.h"

namespace kyr {

// One arrival from the device, as it was recorded.
struct Arrival {
    std::string bytes;
    std::int64_t tUs = 0;
};

// A request and what came back for it. Requests are cut from a connection's
// tx bytes by their Content-Length; the answer is every arrival on the same
// connection after the request was whole and before the next one was, kept
// in its recorded pieces. That is what a client that waits for each answer
// (the console, kyr resend) sees, and it keeps a doubled or split answer as
// it was, for replay and comparison.
struct Exchange {
    std::uint64_t conn = 0;
    std::string request;          // HTTP request bytes (the recorded, masked copy)
    bool requestWhole = true;     // false: the connection ended inside it
    std::int64_t requestTUs = 0;  // t_us of the record that made it whole
    std::vector<Arrival> answer;

    std::string AnswerBytes() const;
    std::uint64_t AnswerSize() const;
};

// The exchanges of a transcript in the order their requests became whole.
// Arrivals on a connection before any request form an exchange with an empty
// request; the bytes of a request cut short form one with requestWhole false.
std::vector<Exchange> ExchangesOf(const std::vector<Record>& records);
// The same, moving the bytes out of the records rather than copying them
// (half the memory for a big transcript); the records are gone after.
std::vector<Exchange> ExchangesOf(std::vector<Record>&& records);

// ExchangesOf one record at a time, for records read as a stream (one
// segment: its conn numbers are its own). A record given as an rvalue gives
// up its bytes.
class ExchangeFramer {
  public:
    void Add(const Record& r);
    void Add(Record&& r);
    // The exchanges at the front that are complete, in order, so a reader of
    // a long transcript need not hold them: an exchange is complete once its
    // connection sent the next request or was closed (a "closed", "closed by
    // peer" or "error: ..." event). So that a connection left open and idle
    // does not hold back all that follows, one with a whole HTTP answer is
    // also given once more than kMaxHeld exchanges wait behind it. Bytes that
    // arrive on a connection after its last exchange was taken form an
    // exchange with an empty request.
    static constexpr std::size_t kMaxHeld = 1024;
    std::vector<Exchange> TakeReady();
    // The exchanges not yet taken and the requests cut short; the framer
    // starts afresh.
    std::vector<Exchange> Finish();

  private:
    struct Connection {
        HttpStreamFramer framer;
        std::string partial;          // bytes of the request being sent
        std::size_t last = SIZE_MAX;  // number of this connection's latest exchange
        HttpStreamFramer answers;     // its answer's, to see one is whole
    };
    // An exchange and whether nothing more can come for it.
    struct Framed {
        Exchange exchange;
        bool complete = false;
        bool answered = false;  // a whole HTTP message has come back
    };
    template <typename R>
    void Take(R& r);
    Exchange& NewExchange(std::uint64_t conn, Connection& c);
    void Close(Connection& c);

    std::deque<Framed> out_;
    std::size_t taken_ = 0;  // exchanges handed out; out_ starts at this number
    std::map<std::uint64_t, Connection> conns_;
    std::int64_t lastTUs_ = 0;
};

}  // namespace kyr
