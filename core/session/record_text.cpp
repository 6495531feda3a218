#include "session/record_text.h"

#include "link/intake_rules.h"
#include "link/rx_text.h"

namespace kyr {
namespace {

// Length of the well-formed UTF-8 sequence at p (p[0] >= 0x80), 0 if none.
std::size_t Utf8Length(const unsigned char* p, std::size_t left) {
    const unsigned char b = p[0];
    std::size_t n = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        hi = b == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    }
    if (n == 0 || n > left || p[1] < lo || p[1] > hi) {
        return 0;
    }
    for (std::size_t i = 2; i < n; ++i) {
        if (p[i] < 0x80 || p[i] > 0xBF) {
            return 0;
        }
    }
    return n;
}

// The text one byte below 0x80 is shown as.
std::string EscapeOf(unsigned char b) {
    switch (b) {
        case '\r':
            return "\\r";
        case '\n':
            return "\\n\n";
        case '\t':
            return "\\t";
        case '\\':
            return "\\\\";
        default:
            break;
    }
    if (b < 0x20 || b == 0x7F) {
        static constexpr char kHex[] = "0123456789abcdef";
        return {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
    }
    return std::string(1, static_cast<char>(b));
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
    return DisplayTextForBytes(all.substr(0, end));
}

std::string VisibleRawText(std::string_view bytes, std::size_t lineLimit) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    std::size_t lineBytes = 0;
    auto put = [&](std::string_view piece) {
        if (lineBytes > 0 && lineBytes + piece.size() > lineLimit) {
            out += '\n';
            lineBytes = 0;
        }
        out += piece;
        lineBytes = piece.ends_with('\n') ? 0 : lineBytes + piece.size();
    };
    for (std::size_t i = 0; i < bytes.size();) {
        if (p[i] < 0x80) {
            put(EscapeOf(p[i]));
            ++i;
            continue;
        }
        const std::size_t n = Utf8Length(p + i, bytes.size() - i);
        if (n == 0) {
            static constexpr char kHex[] = "0123456789abcdef";
            put(std::string{'\\', 'x', kHex[p[i] >> 4], kHex[p[i] & 15]});
            ++i;
            continue;
        }
        put(bytes.substr(i, n));
        i += n;
    }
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
