#include "transcript/exchanges.h"

#include <type_traits>
#include <utility>

namespace kyr {
namespace {

// Records that may be taken from (non-const): bytes a record holds whole (a
// request in one piece, an arrival) move out of it instead of being copied.
// `base` counts the exchanges already handed out by TakeSettled: c.last is an
// index over every exchange of the segment, out holds those from base on.
template <typename R, typename C>
void TakeTx(R& r, C& c, std::vector<Exchange>& out, std::size_t base) {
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
                c.last = base + out.size();
                out.push_back(std::move(e));
                return;
            }
        }
        e.request = std::move(c.partial);
        e.request.append(r.data, from, m.endInPiece - from);
        e.requestTUs = r.tUs;
        c.partial.clear();
        from = m.endInPiece;
        c.last = base + out.size();
        out.push_back(std::move(e));
    }
    c.partial.append(r.data, from, std::string::npos);
}

template <typename R, typename C>
void TakeRx(R& r, C& c, std::vector<Exchange>& out, std::size_t base) {
    // An arrival after its connection's exchange was settled (handed out)
    // starts one of its own, as one before any request does.
    if (c.last == SIZE_MAX || c.last < base) {
        Exchange e;
        e.conn = r.conn;
        e.requestTUs = r.tUs;
        c.last = base + out.size();
        out.push_back(std::move(e));
    }
    if constexpr (std::is_const_v<R>) {
        out[c.last - base].answer.push_back(Arrival{r.data, r.tUs});
    } else {
        out[c.last - base].answer.push_back(Arrival{std::move(r.data), r.tUs});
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

template <typename R>
void ExchangeFramer::Take(R& r) {
    lastTUs_ = r.tUs;
    if (r.dir == Direction::Tx) {
        TakeTx(r, conns_[r.conn], out_, base_);
    } else if (r.dir == Direction::Rx) {
        TakeRx(r, conns_[r.conn], out_, base_);
    } else if (r.event == "closed" || r.event == "closed by peer") {
        conns_[r.conn].closed = true;
    } else if (r.event == "connect") {
        conns_[r.conn].closed = false;  // a number used again: open until its close
    }
}

std::vector<Exchange> ExchangeFramer::TakeSettled() {
    std::size_t n = 0;
    for (; n < out_.size(); ++n) {
        const auto c = conns_.find(out_[n].conn);
        const bool settled = c == conns_.end() || c->second.last != base_ + n || c->second.closed;
        if (!settled) {
            break;
        }
    }
    std::vector<Exchange> settled(
        std::make_move_iterator(out_.begin()),
        std::make_move_iterator(out_.begin() + static_cast<std::ptrdiff_t>(n)));
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(n));
    base_ += n;
    return settled;
}

void ExchangeFramer::Add(const Record& r) {
    Take(r);
}

void ExchangeFramer::Add(Record&& r) {
    Take(r);
}

std::vector<Exchange> ExchangeFramer::Finish() {
    for (auto& [conn, c] : conns_) {
        if (!c.partial.empty()) {
            Exchange e;
            e.conn = conn;
            e.request = std::move(c.partial);
            e.requestWhole = false;
            e.requestTUs = lastTUs_;
            out_.push_back(std::move(e));
        }
    }
    conns_.clear();
    lastTUs_ = 0;
    base_ = 0;
    return std::exchange(out_, {});
}

std::vector<Exchange> ExchangesOf(const std::vector<Record>& records) {
    ExchangeFramer framer;
    for (const Record& r : records) {
        framer.Add(r);
    }
    return framer.Finish();
}

std::vector<Exchange> ExchangesOf(std::vector<Record>&& records) {
    ExchangeFramer framer;
    for (Record& r : records) {
        framer.Add(std::move(r));
    }
    records.clear();
    records.shrink_to_fit();
    return framer.Finish();
}

}  // namespace kyr
