#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "session/session_store.h"

namespace kyr {

// The id a record's bytes carry: a request's "request id=" value for tx, the
// "response id=" value for rx; empty for an event or bytes without one.
std::string RecordIdOf(const Record& record);

// The first line of a record as a list shows it: the event text, or the bytes
// up to the first CR or LF, at most maxBytes of them, shown by the project's
// one rule (VisibleBytes).
std::string FirstLineOf(const Record& record, std::size_t maxBytes = 200);

// The exact bytes made readable, as UTF-8, by the project's one rule
// (VisibleBytes, the way `kyr show` prints them): CR, LF and TAB as \r \n \t
// (a line ends after each \n), a backslash as \\, other control bytes, C1
// controls and bytes that are not UTF-8 as \xNN. A line longer than lineLimit
// bytes is broken (never inside a character or an escape) so that it can be
// laid out fast.
std::string VisibleRawText(std::string_view bytes, std::size_t lineLimit = 4096);

// VisibleRawText a piece at a time, for a view that fills in slices: the
// pieces joined are VisibleRawText of the whole. `bytes` must outlive it.
class VisibleRawWriter {
  public:
    explicit VisibleRawWriter(std::string_view bytes, std::size_t lineLimit = 4096)
        : m_bytes(bytes), m_lineLimit(lineLimit) {}

    bool Done() const { return m_at >= m_bytes.size(); }
    // Appends the text of the next `count` bytes to out, or of up to three
    // more where a character would be cut.
    void Write(std::size_t count, std::string& out);

  private:
    void Put(std::string_view piece, std::string& out);

    std::string_view m_bytes;
    std::size_t m_lineLimit;
    std::size_t m_at = 0;
    std::size_t m_lineBytes = 0;
};

// Where the XML of an HTTP message starts: after the blank line that ends
// the head of a request or an answer; 0 for bytes that are not one.
std::size_t BodyOffset(std::string_view bytes);

// The index of the answer to the request at txIndex: the first later rx
// record of the same connection with the same id (at most `horizon` records on).
std::optional<std::size_t> AnswerIndexFor(const SessionStore& store, std::size_t txIndex,
                                          std::size_t horizon = 10'000);

}  // namespace kyr
