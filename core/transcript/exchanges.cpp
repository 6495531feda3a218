#include "transcript/exchanges.h"

#include <string_view>
#include <type_traits>
#include <utility>

namespace kyr {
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

bool IsClose(const Record& r) {
    return r.dir == Direction::Event &&
           (r.event == kEventClosed || r.event == kEventClosedByPeer ||
            std::string_view(r.event).substr(0, kEventErrorPrefix.size()) == kEventErrorPrefix);
}

}  // namespace

// A new exchange on a connection; the one before on it is complete.
Exchange& ExchangeFramer::NewExchange(std::uint64_t conn, Connection& c) {
    if (c.last != SIZE_MAX && c.last >= taken_) {
        out_[c.last - taken_].complete = true;
    }
    c.last = taken_ + out_.size();
    c.answers = HttpStreamFramer();
    Framed& f = out_.emplace_back();
    f.exchange.conn = conn;
    return f.exchange;
}

void ExchangeFramer::Close(Connection& c) {
    if (c.last != SIZE_MAX && c.last >= taken_) {
        out_[c.last - taken_].complete = true;
    }
}

// Records that may be taken from (non-const): bytes a record holds whole (a
// request in one piece, an arrival) move out of it instead of being copied.
template <typename R>
void ExchangeFramer::Take(R& r) {
    constexpr bool take = !std::is_const_v<R>;
    lastTUs_ = r.tUs;
    if (r.dir == Direction::Event) {
        if (IsClose(r)) {
            const auto found = conns_.find(r.conn);
            if (found != conns_.end()) {
                Close(found->second);
            }
        }
        return;
    }
    Connection& c = conns_[r.conn];
    if (r.dir == Direction::Rx) {
        if (c.last == SIZE_MAX || c.last < taken_) {
            NewExchange(r.conn, c).requestTUs = r.tUs;
        }
        Framed& f = out_[c.last - taken_];
        f.answered = f.answered || !c.answers.Feed(r.data).empty();
        std::vector<Arrival>& answer = f.exchange.answer;
        if constexpr (take) {
            answer.push_back(Arrival{std::move(r.data), r.tUs});
        } else {
            answer.push_back(Arrival{r.data, r.tUs});
        }
        return;
    }
    std::size_t from = 0;
    const auto messages = c.framer.Feed(r.data);
    for (const HttpStreamFramer::Message& m : messages) {
        if constexpr (take) {
            if (messages.size() == 1 && c.partial.empty() && m.endInPiece == r.data.size()) {
                Exchange& e = NewExchange(r.conn, c);
                e.request = std::move(r.data);
                e.requestTUs = r.tUs;
                return;
            }
        }
        Exchange& e = NewExchange(r.conn, c);
        e.request = std::move(c.partial);
        e.request.append(r.data, from, m.endInPiece - from);
        e.requestTUs = r.tUs;
        c.partial.clear();
        from = m.endInPiece;
    }
    c.partial.append(r.data, from, std::string::npos);
}

void ExchangeFramer::Add(const Record& r) {
    Take(r);
}

void ExchangeFramer::Add(Record&& r) {
    Take(r);
}

std::vector<Exchange> ExchangeFramer::TakeReady() {
    std::vector<Exchange> ready;
    while (!out_.empty() &&
           (out_.front().complete || (out_.size() > kMaxHeld && out_.front().answered))) {
        ready.push_back(std::move(out_.front().exchange));
        out_.pop_front();
        ++taken_;
    }
    return ready;
}

std::vector<Exchange> ExchangeFramer::Finish() {
    std::vector<Exchange> all;
    all.reserve(out_.size());
    for (Framed& f : out_) {
        all.push_back(std::move(f.exchange));
    }
    for (auto& [conn, c] : conns_) {
        if (!c.partial.empty()) {
            Exchange e;
            e.conn = conn;
            e.request = std::move(c.partial);
            e.requestWhole = false;
            e.requestTUs = lastTUs_;
            all.push_back(std::move(e));
        }
    }
    out_.clear();
    taken_ = 0;
    conns_.clear();
    lastTUs_ = 0;
    return all;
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
