#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/plain_socket.h"

namespace kyr::bench {

// One request the peer took in and what it did about it.
struct Exchange {
    std::string request;
    std::int64_t receivedAtNs = 0;  // the request's last byte was read
    std::int64_t answeredAtNs = 0;  // the answer's first byte went to the socket
};

// A device stand-in on 127.0.0.1 running on a thread of its own with blocking
// sockets, so the moments it notes are not held up by the event loop of the
// console under test. It serves one connection at a time, answering each whole
// request with what the responder makes of it (called on the peer's thread).
class ReplayPeer {
  public:
    using Responder = std::function<std::string(const std::string& request)>;

    explicit ReplayPeer(Responder responder);
    ~ReplayPeer();
    ReplayPeer(const ReplayPeer&) = delete;
    ReplayPeer& operator=(const ReplayPeer&) = delete;

    std::uint16_t Port() const { return m_listener.Port(); }
    // The exchanges so far, in order, leaving none behind.
    std::vector<Exchange> TakeExchanges();

  private:
    void Run();
    void Serve(PlainSocket& connection);

    Responder m_responder;
    PlainListener m_listener;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Exchange> m_exchanges;
    std::thread m_thread;
};

}  // namespace kyr::bench
