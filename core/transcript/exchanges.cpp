#include "transcript/exchanges.h"

#include <cstdint>
#include <map>
#include <type_traits>

#include "transcript/http_stream_framer.h"

namespace kyr {
namespace {

struct ConnectionState {
    HttpStreamFramer framer;
    std::string partial;          // bytes of the request being sent
    std::size_t last = SIZE_MAX;  // index of this connection's latest exchange
};

// Records that may be taken from (non-const): bytes a record holds whole (a
// request in one piece, an arrival) move out of it instead of being copied.
template <typename R>
void TakeTx(R& r, ConnectionState& c, std::vector<Exchange>& out) {
    constexpr bool take = !std::is_const_v<R>;
    std::size_t from = 0;
    const auto messages = c.framer.Feed(r.data);
    for (const HttpStreamFramer::Message& m : messages) {
        Exchange e;
        e.conn = r.conn;
        if constexpr (take) {
            if (messages.size() == 1 && c.partial.empty() && m.endInPiece == r.data.size()) {
                e.request = std::move(r.data);
                e.requestTUs = r.tUs;
                c.last = out.size();
                out.push_back(std::move(e));
                return;
            }
        }
        e.request = std::move(c.partial);
        e.request.append(r.data, from, m.endInPiece - from);
        e.requestTUs = r.tUs;
        c.partial.clear();
        from = m.endInPiece;
        c.last = out.size();
        out.push_back(std::move(e));
    }
    c.partial.append(r.data, from, std::string::npos);
}

template <typename R>
void TakeRx(R& r, ConnectionState& c, std::vector<Exchange>& out) {
    if (c.last == SIZE_MAX) {
        Exchange e;
        e.conn = r.conn;
        e.requestTUs = r.tUs;
        c.last = out.size();
        out.push_back(std::move(e));
    }
    if constexpr (std::is_const_v<R>) {
        out[c.last].answer.push_back(Arrival{r.data, r.tUs});
    } else {
        out[c.last].answer.push_back(Arrival{std::move(r.data), r.tUs});
    }
}

}  // namespace

std::string Exchange::AnswerBytes() const {
    std::string all;
    all.reserve(AnswerSize());
    for (const Arrival& a : answer) {
        all += a.bytes;
    }
    return all;
}

std::uint64_t Exchange::AnswerSize() const {
    std::uint64_t n = 0;
    for (const Arrival& a : answer) {
        n += a.bytes.size();
    }
    return n;
}

namespace {

template <typename Records>
std::vector<Exchange> Frame(Records& records) {
    std::vector<Exchange> out;
    std::map<std::uint64_t, ConnectionState> conns;
    for (auto& r : records) {
        if (r.dir == Direction::Tx) {
            TakeTx(r, conns[r.conn], out);
        } else if (r.dir == Direction::Rx) {
            TakeRx(r, conns[r.conn], out);
        }
    }
    for (auto& [conn, c] : conns) {
        if (!c.partial.empty()) {
            Exchange e;
            e.conn = conn;
            e.request = std::move(c.partial);
            e.requestWhole = false;
            e.requestTUs = records.empty() ? 0 : records.back().tUs;
            out.push_back(std::move(e));
        }
    }
    return out;
}

}  // namespace

std::vector<Exchange> ExchangesOf(const std::vector<Record>& records) {
    return Frame(records);
}

std::vector<Exchange> ExchangesOf(std::vector<Record>&& records) {
    std::vector<Exchange> out = Frame(records);
    records.clear();
    records.shrink_to_fit();
    return out;
}

}  // namespace kyr
