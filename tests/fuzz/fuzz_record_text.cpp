// What the Exchanges window makes of any recorded bytes: the readable raw
// text must give back exactly the bytes it was made from, be UTF-8, and keep
// its lines short; the ids, first lines, body offsets and answer lookups must
// stay inside the bytes and the store.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "session/record_text.h"
#include "session/session_store.h"

namespace {

using kyr::fuzz::DecodeUtf8;

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The bytes the readable text stands for, read back by the documented
// escapes; every line end is the text's own (after \n, or a long line's break).
bool ReadBack(std::string_view text, std::string& bytes) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            continue;
        }
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        switch (text[i]) {
            case 'r':
                bytes += '\r';
                break;
            case 'n':
                bytes += '\n';
                break;
            case 't':
                bytes += '\t';
                break;
            case '\\':
                bytes += '\\';
                break;
            case 'x': {
                if (i + 2 >= text.size()) {
                    return false;
                }
                const int hi = HexValue(text[i + 1]);
                const int lo = HexValue(text[i + 2]);
                if (hi < 0 || lo < 0) {
                    return false;
                }
                bytes += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

void CheckVisibleText(std::string_view data, std::size_t lineLimit) {
    const std::string text = kyr::VisibleRawText(data, lineLimit);
    std::vector<char32_t> points;
    FUZZ_CHECK(DecodeUtf8(text, points));
    std::string back;
    FUZZ_CHECK(ReadBack(text, back));
    FUZZ_CHECK(back == data);
    // A line is at most the limit, or one piece (an escape or a character,
    // at most four bytes) when the limit is smaller than that.
    std::size_t line = 0;
    for (const char c : text) {
        line = c == '\n' ? 0 : line + 1;
        FUZZ_CHECK(line <= std::max<std::size_t>(lineLimit, 4));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    CheckVisibleText(data, 4096);
    CheckVisibleText(data, size % 13 + 1);

    // The input cut into records, alternating tx and rx on two connections.
    kyr::SessionStore store({16, 1 << 16});
    for (std::size_t at = 0, n = 0; at < size; ++n) {
        const std::size_t piece = std::min<std::size_t>(size - at, bytes[at] % 64 + 1);
        kyr::Record r;
        r.seq = n + 1;
        r.conn = n % 3 == 0 ? 2 : 1;
        r.dir = n % 2 == 0 ? kyr::Direction::Tx : kyr::Direction::Rx;
        r.data.assign(data.substr(at, piece));
        FUZZ_CHECK(kyr::BodyOffset(r.data) <= r.data.size());
        const std::string id = kyr::RecordIdOf(r);
        FUZZ_CHECK(id.size() <= r.data.size());
        std::vector<char32_t> points;
        FUZZ_CHECK(DecodeUtf8(kyr::FirstLineOf(r, 32), points));
        store.Append(std::move(r));
        at += piece;
    }
    for (std::size_t i = 0; i < store.Size(); ++i) {
        FUZZ_CHECK(store.IndexOfSeq(store.At(i).seq) == i);
        if (const auto answer = kyr::AnswerIndexFor(store, i)) {
            FUZZ_CHECK(*answer > i && *answer < store.Size());
            FUZZ_CHECK(store.At(*answer).dir == kyr::Direction::Rx);
            FUZZ_CHECK(kyr::RecordIdOf(store.At(*answer)) == kyr::RecordIdOf(store.At(i)));
        }
    }
    return 0;
}
