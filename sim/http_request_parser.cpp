#include "sim/http_request_parser.h"

#include <algorithm>

#include "sim/http_head.h"

namespace kyr::sim {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::size_t kCompactAbove = 64 * 1024;

std::string tooLarge(std::string_view what, std::uint64_t limit) {
    return std::string(what) + " is larger than " + std::to_string(limit) + " bytes";
}

}  // namespace

HttpRequestParser::HttpRequestParser(HttpParserLimits limits) : m_limits(limits) {}

std::vector<HttpParseEvent> HttpRequestParser::feed(std::string_view bytes) {
    // A refused body is thrown away as it comes, never buffered.
    const auto skipped = std::min<std::uint64_t>(m_skipLeft, bytes.size());
    m_skipLeft -= skipped;
    bytes.remove_prefix(static_cast<std::size_t>(skipped));
    m_buffer.append(bytes);

    std::vector<HttpParseEvent> events;
    while (step(events)) {
    }
    return events;
}

bool HttpRequestParser::step(std::vector<HttpParseEvent>& events) {
    if (m_skipLeft > 0) {
        const auto skipped = std::min<std::uint64_t>(m_skipLeft, pending().size());
        m_skipLeft -= skipped;
        consume(static_cast<std::size_t>(skipped));
        return m_skipLeft == 0 && !pending().empty();
    }
    return m_stage == Stage::Head ? stepHead(events) : stepBody(events);
}

bool HttpRequestParser::stepHead(std::vector<HttpParseEvent>& events) {
    skipLeadingLineEnds();
    const auto searchFrom = std::max(m_start, m_scanFrom);
    const auto end = m_buffer.find(kHeadEnd, searchFrom);
    if (end == std::string::npos) {
        if (bufferedBytes() > m_limits.maxHeadBytes) {
            dropBuffered(events, tooLarge("request head", m_limits.maxHeadBytes));
        } else {
            m_scanFrom =
                std::max(m_start, m_buffer.size() - std::min(m_buffer.size(), std::size_t{3}));
        }
        return false;
    }
    const auto headBytes = end + kHeadEnd.size() - m_start;
    if (headBytes > m_limits.maxHeadBytes) {
        dropBuffered(events, tooLarge("request head", m_limits.maxHeadBytes));
        return false;
    }
    auto head = parseHttpHead(pending().substr(0, end - m_start));
    if (auto* error = std::get_if<std::string>(&head)) {
        dropBuffered(events, std::move(*error));
        return false;
    }
    auto& request = std::get<HttpRequest>(head);
    const auto length = declaredBodyLength(request);
    if (const auto* error = std::get_if<std::string>(&length)) {
        dropBuffered(events, *error);
        return false;
    }
    const auto bodyLength = std::get<std::uint64_t>(length);
    if (bodyLength > m_limits.maxBodyBytes) {
        events.push_back(HttpFramingError{tooLarge("request body", m_limits.maxBodyBytes),
                                          std::string(pending().substr(0, headBytes))});
        consume(headBytes);
        m_skipLeft = bodyLength;
        return true;
    }
    m_request = std::move(request);
    m_request.head = pending().substr(0, headBytes);
    m_bodyLength = bodyLength;
    m_stage = Stage::Body;
    consume(headBytes);
    return true;
}

bool HttpRequestParser::stepBody(std::vector<HttpParseEvent>& events) {
    if (bufferedBytes() < m_bodyLength) {
        return false;
    }
    const auto length = static_cast<std::size_t>(m_bodyLength);
    takeBody(length);
    events.push_back(std::move(m_request));
    m_request = {};
    m_stage = Stage::Head;
    return true;
}

// The body is moved out of the buffer when it is all that is buffered, so
// it is never held twice.
void HttpRequestParser::takeBody(std::size_t length) {
    if (m_start + length == m_buffer.size()) {
        m_buffer.erase(0, m_start);
        m_request.body = std::move(m_buffer);
        m_buffer = std::string();
        m_start = 0;
        m_scanFrom = 0;
        return;
    }
    m_request.body = pending().substr(0, length);
    consume(length);
}

// Empty lines before a request line are tolerated, as HTTP asks of a server.
void HttpRequestParser::skipLeadingLineEnds() {
    while (pending().substr(0, 2) == "\r\n") {
        consume(2);
    }
}

void HttpRequestParser::dropBuffered(std::vector<HttpParseEvent>& events, std::string reason) {
    events.push_back(HttpFramingError{std::move(reason), std::string(pending())});
    m_buffer.clear();
    m_start = 0;
    m_scanFrom = 0;
}

void HttpRequestParser::consume(std::size_t count) {
    m_start += count;
    if (m_start == m_buffer.size()) {
        // A large buffer is given back rather than kept for the next request.
        if (m_buffer.capacity() > kCompactAbove) {
            m_buffer = std::string();
        }
        m_buffer.clear();
        m_start = 0;
        m_scanFrom = 0;
        return;
    }
    // Moving the rest to the front only now and then keeps byte-wise feeding linear.
    if (m_start > kCompactAbove && m_start > m_buffer.size() / 2) {
        m_buffer.erase(0, m_start);
        m_scanFrom = m_scanFrom > m_start ? m_scanFrom - m_start : 0;
        m_start = 0;
    }
}

std::string_view HttpRequestParser::pending() const {
    return std::string_view(m_buffer).substr(m_start);
}

}  // namespace kyr::sim
