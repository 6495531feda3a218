#include "session/record_text.h"

#include "link/intake_rules.h"
#include "link/rx_text.h"

namespace kyr {
namespace {

constexpr std::string_view kCr = "\xE2\x90\x8D";   // ␍
constexpr std::string_view kLf = "\xE2\x90\x8A";   // ␊
constexpr std::string_view kTab = "\xE2\x90\x89";  // ␉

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
    const std::string display = DisplayTextForBytes(bytes);
    std::string out;
    out.reserve(display.size() + display.size() / 8);
    std::size_t lineBytes = 0;
    for (std::size_t i = 0; i < display.size(); ++i) {
        const char c = display[i];
        if (lineBytes >= lineLimit && !IsContinuationByte(c)) {
            out += '\n';
            lineBytes = 0;
        }
        switch (c) {
            case '\r':
                out += kCr;
                lineBytes += kCr.size();
                break;
            case '\n':
                out += kLf;
                out += '\n';
                lineBytes = 0;
                break;
            case '\t':
                out += kTab;
                lineBytes += kTab.size();
                break;
            default:
                out += c;
                ++lineBytes;
        }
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
