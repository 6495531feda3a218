#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kyr::sim {

// One complete HTTP request as it came off the connection.
struct HttpRequest {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string head;  // the request line and headers exactly as received
    std::string body;

    // Head and body exactly as received, for the exchange log; built only
    // when asked for, so a request holds its body once.
    std::string raw() const { return head + body; }
};

// A request that cannot be served. `raw` holds the bytes that were consumed or
// thrown away because of it.
struct HttpFramingError {
    std::string reason;
    std::string raw;
};

using HttpParseEvent = std::variant<HttpRequest, HttpFramingError>;

struct HttpParserLimits {
    std::size_t maxHeadBytes = 64 * 1024;
    // No request of the protocol comes near it; parsing a body this large
    // stays within milliseconds and a few megabytes.
    std::uint64_t maxBodyBytes = 1024 * 1024;
};

// Frames HTTP/1.1 requests on one keep-alive connection by Content-Length.
// Bytes may arrive in any slicing; each feed returns whatever became complete.
// It never throws on bad input: a request whose length is unknown gives an
// error and drops everything buffered so far, because the next request's start
// can no longer be found; a too-large body is skipped by its declared length.
class HttpRequestParser {
  public:
    explicit HttpRequestParser(HttpParserLimits limits = {});

    std::vector<HttpParseEvent> feed(std::string_view bytes);

    // Bytes held for a request that is not complete yet.
    std::size_t bufferedBytes() const { return m_buffer.size() - m_start; }

  private:
    enum class Stage { Head, Body };

    bool step(std::vector<HttpParseEvent>& events);
    bool stepHead(std::vector<HttpParseEvent>& events);
    bool stepBody(std::vector<HttpParseEvent>& events);
    void skipLeadingLineEnds();
    void dropBuffered(std::vector<HttpParseEvent>& events, std::string reason);
    void takeBody(std::size_t length);
    void consume(std::size_t count);
    std::string_view pending() const;

    HttpParserLimits m_limits;
    std::string m_buffer;
    std::size_t m_start = 0;     // first unconsumed byte of m_buffer
    std::size_t m_scanFrom = 0;  // where the search for the head's end goes on
    Stage m_stage = Stage::Head;
    HttpRequest m_request;           // the head read so far, while in Stage::Body
    std::uint64_t m_bodyLength = 0;  // declared length of the body being read
    std::uint64_t m_skipLeft = 0;    // bytes of a refused body still to throw away
};

}  // namespace kyr::sim
