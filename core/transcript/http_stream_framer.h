#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kyr {

// Finds where HTTP messages end in one direction of a connection, fed in
// pieces of any size: a head up to the empty line, then Content-Length bytes
// of body (no Content-Length: no body). Memory stays bounded whatever comes:
// it keeps a head of at most 64 KiB and the first kBodyStart bytes of a body,
// and only counts the rest, so a 50 MB answer costs nothing to frame. A head
// that outgrows the bound, or a length that cannot be read, ends framing: the
// rest of the stream is one message that never completes.
class HttpStreamFramer {
  public:
    static constexpr std::size_t kMaxHead = 64 * 1024;
    static constexpr std::size_t kBodyStart = 4096;

    struct Message {
        std::size_t endInPiece = 0;  // offset just past the message in the piece fed
        std::uint64_t size = 0;      // whole message, head and body
        std::string head;            // the head, without the empty line
        std::string bodyStart;       // the first kBodyStart bytes of the body
    };

    // The messages that end within this piece, in order.
    std::vector<Message> Feed(std::string_view piece);

    // Bytes of a message begun but not ended.
    std::uint64_t PendingBytes() const { return size_; }
    bool Lost() const { return lost_; }

  private:
    void EndHead();

    std::string head_;
    std::string bodyStart_;
    bool inBody_ = false;
    bool lost_ = false;
    std::uint64_t bodyLeft_ = 0;
    std::uint64_t size_ = 0;
};

// The Content-Length a head declares (case-insensitive name, up to 18 digits
// and nothing else), kNoLength without one, kUnreadableLength for any other value.
inline constexpr std::int64_t kNoLength = -1;
inline constexpr std::int64_t kUnreadableLength = -2;
std::int64_t DeclaredContentLength(std::string_view head);

// What follows the first empty line (CRLF CRLF) of a message; empty when none.
std::string_view HttpBodyOf(std::string_view message);

}  // namespace kyr
