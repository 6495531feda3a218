#include "transcript/http_stream_framer.h"

#include <algorithm>
#include <cctype>

namespace kyr {
namespace {

constexpr std::string_view kEndOfHead = "\r\n\r\n";

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

std::int64_t DeclaredContentLength(std::string_view head) {
    std::size_t start = 0;
    while (start < head.size()) {
        std::size_t end = head.find("\r\n", start);
        if (end == std::string_view::npos) {
            end = head.size();
        }
        const std::string_view line = head.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && IEquals(line.substr(0, colon), "content-length")) {
            const std::string_view value = TrimSpaces(line.substr(colon + 1));
            if (value.empty() || value.size() > 18) {
                return kUnreadableLength;
            }
            std::int64_t n = 0;
            for (const char c : value) {
                if (c < '0' || c > '9') {
                    return kUnreadableLength;
                }
                n = n * 10 + (c - '0');
            }
            return n;
        }
        start = end + 2;
    }
    return kNoLength;
}

std::string_view HttpBodyOf(std::string_view message) {
    const std::size_t at = message.find(kEndOfHead);
    return at == std::string_view::npos ? std::string_view{}
                                        : message.substr(at + kEndOfHead.size());
}

std::vector<HttpStreamFramer::Message> HttpStreamFramer::Feed(std::string_view piece) {
    std::vector<Message> done;
    std::size_t i = 0;
    while (i < piece.size() && !lost_) {
        if (!inBody_) {
            // Look for the end of the head across the piece boundary: keep
            // three bytes of what came before.
            const std::size_t from = head_.size() >= 3 ? head_.size() - 3 : 0;
            const std::size_t room = kMaxHead + kEndOfHead.size() - head_.size();
            const std::size_t take = std::min(piece.size() - i, room);
            head_.append(piece.substr(i, take));
            const std::size_t at = head_.find(kEndOfHead, from);
            if (at == std::string::npos) {
                size_ += take;
                i += take;
                if (head_.size() >= kMaxHead + kEndOfHead.size()) {
                    lost_ = true;
                }
                continue;
            }
            const std::size_t used = at + kEndOfHead.size() - (head_.size() - take);
            size_ += used;
            i += used;
            head_.resize(at);
            EndHead();
            if (lost_) {
                break;
            }
        } else {
            const std::uint64_t take = std::min<std::uint64_t>(piece.size() - i, bodyLeft_);
            if (bodyStart_.size() < kBodyStart) {
                bodyStart_.append(
                    piece.substr(i, std::min<std::size_t>(take, kBodyStart - bodyStart_.size())));
            }
            bodyLeft_ -= take;
            size_ += take;
            i += static_cast<std::size_t>(take);
        }
        if (inBody_ && bodyLeft_ == 0) {
            done.push_back(Message{i, size_, std::move(head_), std::move(bodyStart_)});
            head_.clear();
            bodyStart_.clear();
            inBody_ = false;
            size_ = 0;
        }
    }
    return done;
}

void HttpStreamFramer::EndHead() {
    const std::int64_t length = DeclaredContentLength(head_);
    if (length == kUnreadableLength) {
        // A length header that cannot be read: where the message ends is unknown.
        lost_ = true;
        return;
    }
    inBody_ = true;
    bodyLeft_ = length < 0 ? 0 : static_cast<std::uint64_t>(length);
}

}  // namespace kyr
