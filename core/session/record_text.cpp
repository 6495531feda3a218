#include "session/record_text.h"

#include <algorithm>

#include "link/intake_rules.h"
#include "text/text_encoding.h"
#include "text/visible_bytes.h"

namespace kyr {
namespace {

// "\xNN" for every byte, made once: a binary record is mostly escapes.
struct EscapeTable {
    char text[256][4];
};

constexpr EscapeTable MakeEscapeTable() {
    constexpr char kHex[] = "0123456789abcdef";
    EscapeTable t{};
    for (int b = 0; b < 256; ++b) {
        t.text[b][0] = '\\';
        t.text[b][1] = 'x';
        t.text[b][2] = kHex[b >> 4];
        t.text[b][3] = kHex[b & 15];
    }
    return t;
}

constexpr EscapeTable kEscapes = MakeEscapeTable();

std::string_view EscapeOfByte(unsigned char b) {
    return {kEscapes.text[b], 4};
}

// The text an ASCII byte is shown as, by VisibleBytes' rule; LF's "\n" is
// followed by the line break (written by the caller).
std::string_view AsciiText(const char& c) {
    switch (c) {
        case '\r':
            return "\\r";
        case '\n':
            return "\\n";
        case '\t':
            return "\\t";
        case '\\':
            return "\\\\";
        default:
            break;
    }
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F ? EscapeOfByte(b) : std::string_view(&c, 1);
}

// U+0080 to U+009F, which VisibleBytes shows as the escapes of their two bytes.
bool IsC1Control(std::string_view sequence) {
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2U &&
           static_cast<unsigned char>(sequence[1]) < 0xA0U;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string RequestIdOf(std::string_view bytes) {
    static constexpr std::string_view kKey = "request id=";
    const std::size_t at = bytes.find(kKey);
    return at == std::string_view::npos ? std::string() : ExtractQuotedValue(bytes.substr(at));
}

}  // namespace

std::string RecordIdOf(const Record& record) {
    switch (record.dir) {
        case Direction::Tx:
            return RequestIdOf(record.data);
        case Direction::Rx:
            return ResponseIdOf(record.data);
        case Direction::Event:
            break;
    }
    return {};
}

std::string FirstLineOf(const Record& record, std::size_t maxBytes) {
    if (record.dir == Direction::Event) {
        return record.event;
    }
    const std::string_view all(record.data);
    std::size_t end = std::min(all.find_first_of("\r\n"), maxBytes);
    while (end > 0 && end < all.size() && IsContinuationByte(all[end])) {
        --end;  // a character the limit would cut is left out whole
    }
    return VisibleBytes(all.substr(0, end));
}

void VisibleRawWriter::Put(std::string_view piece, std::string& out) {
    if (m_lineBytes > 0 && m_lineBytes + piece.size() > m_lineLimit) {
        out += '\n';
        m_lineBytes = 0;
    }
    out += piece;
    m_lineBytes += piece.size();
}

void VisibleRawWriter::Write(std::size_t count, std::string& out) {
    const std::size_t until = std::min(m_bytes.size(), m_at + count);
    while (m_at < until) {
        const std::size_t length = Utf8SequenceLengthAt(m_bytes, m_at);
        if (length == 1) {
            Put(AsciiText(m_bytes[m_at]), out);
            if (m_bytes[m_at] == '\n') {
                out += '\n';
                m_lineBytes = 0;
            }
            ++m_at;
            continue;
        }
        const std::string_view sequence = m_bytes.substr(m_at, std::max<std::size_t>(length, 1));
        if (length == 0 || IsC1Control(sequence)) {
            // A stray byte is shown alone; the bytes after it are judged afresh.
            for (const char c : sequence) {
                Put(EscapeOfByte(static_cast<unsigned char>(c)), out);
            }
        } else {
            Put(sequence, out);
        }
        m_at += sequence.size();
    }
}

std::string VisibleRawText(std::string_view bytes, std::size_t lineLimit) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    VisibleRawWriter(bytes, lineLimit).Write(bytes.size(), out);
    return out;
}

std::size_t BodyOffset(std::string_view bytes) {
    if (!bytes.starts_with("POST ") && !bytes.starts_with("HTTP/")) {
        return 0;
    }
    const std::size_t blank = bytes.find("\r\n\r\n");
    return blank == std::string_view::npos ? bytes.size() : blank + 4;
}

std::optional<std::size_t> AnswerIndexFor(const SessionStore& store, std::size_t txIndex,
                                          std::size_t horizon) {
    const Record& request = store.At(txIndex);
    if (request.dir != Direction::Tx) {
        return std::nullopt;
    }
    const std::string id = RecordIdOf(request);
    if (id.empty()) {
        return std::nullopt;  // nothing to tell its answer by
    }
    const std::size_t end = std::min(store.Size(), txIndex + 1 + horizon);
    for (std::size_t i = txIndex + 1; i < end; ++i) {
        const Record& r = store.At(i);
        if (r.conn == request.conn && r.dir == Direction::Rx && RecordIdOf(r) == id) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace kyr
