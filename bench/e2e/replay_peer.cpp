#include "e2e/replay_peer.h"

#include <utility>

#include "e2e/clock.h"

namespace kyr::bench {
namespace {

// How often the thread looks at the stop flag while nothing happens.
constexpr int kStopCheckMs = 50;

}  // namespace

ReplayPeer::ReplayPeer(Responder responder)
    : m_responder(std::move(responder)), m_thread([this] { Run(); }) {}

ReplayPeer::~ReplayPeer() {
    m_stop = true;
    m_thread.join();
}

std::vector<Exchange> ReplayPeer::TakeExchanges() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_exchanges, {});
}

void ReplayPeer::Run() {
    while (!m_stop) {
        if (auto connection = m_listener.Accept(kStopCheckMs)) {
            Serve(*connection);
        }
    }
}

void ReplayPeer::Serve(PlainSocket& connection) {
    ReceivedMessage message;
    while (!m_stop) {
        const auto status = connection.ReadMessage(kStopCheckMs, message);
        if (status == PlainSocket::ReadStatus::kClosed) {
            return;
        }
        if (status == PlainSocket::ReadStatus::kTimeout) {
            continue;
        }
        const std::string answer = m_responder(message.bytes);
        const std::int64_t answeredAt = NowNs();
        const bool sent = connection.SendAll(answer);
        {
            const std::lock_guard lock(m_mutex);
            m_exchanges.push_back({std::move(message.bytes), message.completedAtNs, answeredAt});
        }
        if (!sent) {
            return;
        }
    }
}

}  // namespace kyr::bench
