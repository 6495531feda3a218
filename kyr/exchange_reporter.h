#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>

#include "transcript/http_stream_framer.h"

namespace kyr::cli {

// Follows one connection's two directions as they are forwarded and makes a
// line for each answered exchange:
// "09:07:03.123 conn 1 G1000 add/login tx 512 B rx 230 B answer 1.234 ms".
// Framing only counts bytes, so memory stays bounded however big the answer.
class ExchangeReporter {
  public:
    using Print = std::function<void(const QString&)>;
    // Requests waiting for their answer are kept up to this many; later ones
    // are counted (Unpaired) rather than kept, so memory stays bounded.
    static constexpr std::size_t kMaxPending = 4096;
    ExchangeReporter(std::uint64_t conn, Print print) : conn_(conn), print_(std::move(print)) {}

    void Tx(std::string_view bytes, std::int64_t nowUs);
    void Rx(std::string_view bytes, std::int64_t nowUs);
    std::uint64_t Unpaired() const { return unpaired_; }

  private:
    struct Pending {
        QString key;
        std::uint64_t txBytes;
        std::int64_t sentUs;
    };

    std::uint64_t conn_;
    Print print_;
    HttpStreamFramer tx_;
    HttpStreamFramer rx_;
    std::deque<Pending> pending_;
    std::uint64_t unpaired_ = 0;
};

}  // namespace kyr::cli
