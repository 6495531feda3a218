#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kyr::bench {

// A whole HTTP message taken off a socket and the moment its last byte was read.
struct ReceivedMessage {
    std::string bytes;
    std::int64_t completedAtNs;
};

// A blocking TCP socket on the loopback interface, no Qt and no event loop:
// the floor that the console's own socket handling is measured against.
class PlainSocket {
  public:
    enum class ReadStatus { kMessage, kTimeout, kClosed };

    PlainSocket() = default;
    explicit PlainSocket(int fd) : m_fd(fd) {}
    ~PlainSocket();
    PlainSocket(PlainSocket&& other) noexcept;
    PlainSocket& operator=(PlainSocket&& other) noexcept;
    PlainSocket(const PlainSocket&) = delete;
    PlainSocket& operator=(const PlainSocket&) = delete;

    // Connects to 127.0.0.1:port; an invalid socket when refused.
    static PlainSocket ConnectLoopback(std::uint16_t port);

    bool Valid() const { return m_fd >= 0; }
    // Writes every byte, waiting at most timeoutMs whenever the peer stops reading.
    bool SendAll(std::string_view bytes, int timeoutMs = 30000);
    // Waits up to timeoutMs for the rest of one whole message.
    ReadStatus ReadMessage(int timeoutMs, ReceivedMessage& message);

  private:
    void Close();

    int m_fd = -1;
    std::string m_pending;  // bytes read beyond the last whole message
};

// A listening socket on 127.0.0.1 with a port the system picks.
class PlainListener {
  public:
    PlainListener();
    ~PlainListener();
    PlainListener(const PlainListener&) = delete;
    PlainListener& operator=(const PlainListener&) = delete;

    std::uint16_t Port() const { return m_port; }
    // The next connection, or nothing after timeoutMs.
    std::optional<PlainSocket> Accept(int timeoutMs);

  private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

}  // namespace kyr::bench
