#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kyr {

// Cuts the bytes a device sends into whole HTTP answers: a status line and
// header lines up to the empty line, then as many body bytes as Content-Length
// says. Bytes that cannot be an answer make the reader broken for good: the
// stream has lost its place and nothing after it can be trusted.
class AnswerReader {
  public:
    // The largest body taken unless told otherwise.
    static constexpr std::size_t kDefaultMaxBody = 16 * 1024 * 1024;

    // An answer whose Content-Length is over maxBody breaks the reader before
    // its body is read; `raiseHint` ends that message ("--max-answer-bytes
    // raises it").
    explicit AnswerReader(std::size_t maxBody = kDefaultMaxBody, std::string raiseHint = {})
        : m_maxBody(maxBody), m_raiseHint(std::move(raiseHint)) {}

    void Append(std::string_view bytes);

    // The next whole answer (head and body as received), taken off the front.
    std::optional<std::string> Take();

    // Why the bytes are no answer; empty while they may still become one.
    const std::string& Broken() const { return m_broken; }

    // The bytes received and not yet taken as an answer.
    const std::string& Pending() const { return m_buffer; }

  private:
    std::optional<std::size_t> BodyLength(std::string_view head);

    std::size_t m_maxBody;
    std::string m_raiseHint;
    std::string m_buffer;
    std::string m_broken;
};

// The body of a whole answer: everything after its empty line.
std::string_view AnswerBody(std::string_view answer);

// The answer's first bytes as received, for reports (which show them the
// project's one way, VisibleText): at most `limit` bytes.
std::string AnswerStart(std::string_view answer, std::size_t limit = 512);

}  // namespace kyr
