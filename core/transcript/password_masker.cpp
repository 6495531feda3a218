#include "transcript/password_masker.h"

#include <algorithm>
#include <bit>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "transcript/http_stream_framer.h"
#include "transcript/xml_encoding_names.h"

namespace kyr {
namespace {

constexpr std::string_view kEndOfHead = "\r\n\r\n";
constexpr std::size_t kLongestPiece = 64 * 1024;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

// The charset a Content-Type line of the head names; empty when none.
std::string DeclaredCharset(std::string_view head) {
    const std::string lower = Lowered(head);
    const std::size_t type = lower.find("content-type:");
    if (type == std::string::npos) {
        return {};
    }
    const std::size_t lineEnd = std::min(lower.find('\n', type), lower.size());
    const std::size_t charset = lower.find("charset=", type);
    if (charset == std::string::npos || charset > lineEnd) {
        return {};
    }
    std::size_t from = charset + 8;
    std::size_t to = from;
    while (to < lineEnd && lower[to] != ';' && lower[to] != ' ' && lower[to] != '\r' &&
           lower[to] != '\t') {
        ++to;
    }
    std::string name = lower.substr(from, to - from);
    std::erase(name, '"');
    std::erase(name, '\'');
    return name;
}

// A byte a '=' that may count follows: the last letter of "password" or
// "encoding" (in either case) or a blank between the name and the '='.
bool MayEndName(char c) {
    const char lower = static_cast<char>(c | 0x20);
    return lower == 'd' || lower == 'g' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The offsets of the bytes a view of `width`-byte units has to look at, in
// order: for 2 and 4 every '=' and '?' (the only characters that make a view
// do anything outside a value); for UTF-8 only the '=' that follow a byte a
// password's or the encoding's name may end with, and every '?'.
std::span<const std::uint32_t> FindSigns(std::string_view bytes, bool utf8,
                                         std::vector<std::uint32_t>& signs) {
    if (signs.size() < bytes.size()) {
        signs.resize(bytes.size());
    }
    std::uint32_t* out = signs.data();
    std::size_t n = 0;
    const auto keep = [&](std::size_t i) {
        const char c = bytes[i];
        if (c == '?' || (c == '=' && (!utf8 || i == 0 || MayEndName(bytes[i - 1])))) {
            out[n++] = static_cast<std::uint32_t>(i);
        }
    };
    std::size_t i = 0;
    if (!bytes.empty()) {
        keep(i++);  // the one byte with no byte before it here
    }
#if defined(__SSE2__)
    // 16 bytes at a time: a bit for each byte kept, from the bytes and the
    // bytes one before them.
    const auto same = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        __m128i equals = same(v, '=');
        if (utf8) {
            const __m128i before =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i - 1));
            const __m128i lower = _mm_or_si128(before, _mm_set1_epi8(0x20));
            const __m128i mayEnd =
                _mm_or_si128(_mm_or_si128(_mm_or_si128(same(lower, 'd'), same(lower, 'g')),
                                          _mm_or_si128(same(before, ' '), same(before, '\t'))),
                             _mm_or_si128(same(before, '\r'), same(before, '\n')));
            equals = _mm_and_si128(equals, mayEnd);
        }
        auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(equals, same(v, '?'))));
        for (; bits != 0; bits &= bits - 1) {
            out[n++] =
                static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(bits)));
        }
    }
#endif
    for (; i < bytes.size(); ++i) {
        keep(i);
    }
    return {signs.data(), n};
}

}  // namespace

PasswordMasker::PasswordMasker() : PasswordMasker(false) {}

PasswordMasker PasswordMasker::UnitByUnit() {
    return PasswordMasker(true);
}

PasswordMasker::PasswordMasker(bool unitByUnit) {
    views_.emplace_back(1, false, 0, unitByUnit);
    for (const int width : {2, 4}) {
        for (const bool bigEndian : {false, true}) {
            for (int alignment = 0; alignment < width; ++alignment) {
                views_.emplace_back(width, bigEndian, alignment, unitByUnit);
            }
        }
    }
}

std::string PasswordMasker::Feed(std::string_view bytes) {
    while (!bytes.empty()) {
        bytes.remove_prefix(TakeSegment(bytes));
    }
    std::uint64_t upTo = at_;
    for (const MaskView& view : views_) {
        std::uint64_t from = 0;
        if (view.HoldsFrom(&from)) {
            upTo = std::min(upTo, from);
        }
    }
    return GiveOut(upTo);
}

std::string PasswordMasker::Flush() {
    for (MaskView& view : views_) {
        view.Finish(marks_);
    }
    return GiveOut(at_);
}

std::vector<SentSecret> PasswordMasker::TakeSecrets() {
    std::vector<SentSecret> all;
    for (MaskView& view : views_) {
        for (SentSecret& s : view.TakeSecrets()) {
            all.push_back(std::move(s));
        }
    }
    return all;
}

// The bytes up to the next end of a head or body (or all of them), read by
// every view; then the message's end, if one came. Returns their count.
std::size_t PasswordMasker::TakeSegment(std::string_view bytes) {
    enum class End { None, Head, HeadTooLong, Body } end = End::None;
    std::size_t n = bytes.size();
    if (framingLost_) {
        // The views read on without ends.
    } else if (inBody_) {
        n = static_cast<std::size_t>(std::min<std::uint64_t>(bodyLeft_, n));
        bodyLeft_ -= n;
        end = bodyLeft_ == 0 ? End::Body : End::None;
    } else {
        // The head so far, up to one byte more than a head may hold.
        const std::size_t had = head_.size();
        n = std::min(n, HttpStreamFramer::kMaxHead + 1 - had);
        head_.append(bytes.substr(0, n));
        const std::size_t found = head_.find(kEndOfHead, had < 3 ? 0 : had - 3);
        if (found != std::string::npos && found + kEndOfHead.size() <= HttpStreamFramer::kMaxHead) {
            n = found + kEndOfHead.size() - had;
            head_.resize(found + kEndOfHead.size());
            end = End::Head;
        } else if (head_.size() > HttpStreamFramer::kMaxHead) {
            end = End::HeadTooLong;
        }
    }
    const std::string_view segment = bytes.substr(0, n);
    marks_.bytes.append(segment);
    marks_.masked.resize(marks_.masked.size() + n, false);
    // The views read a long segment piece by piece, so the signs of one
    // piece take little room.
    for (std::size_t from = 0; from < n; from += kLongestPiece) {
        const std::string_view piece = segment.substr(from, kLongestPiece);
        const bool noZeroByte = piece.find('\0') == std::string_view::npos;
        views_.front().TakeAll(at_ + from, piece, FindSigns(piece, true, signs_), noZeroByte,
                               marks_);
        // Without a 0 byte no unit of 2 or 4 bytes is a sign.
        const std::span<const std::uint32_t> wide =
            noZeroByte ? std::span<const std::uint32_t>() : FindSigns(piece, false, signs_);
        for (std::size_t v = 1; v < views_.size(); ++v) {
            views_[v].TakeAll(at_ + from, piece, wide, noZeroByte, marks_);
        }
    }
    if (inBody_ && bodyOpaque_) {
        for (std::size_t i = 0; i < n; ++i) {
            marks_.Mask(at_ + i, '*');
        }
    }
    at_ += n;
    switch (end) {
        case End::Body:
            inBody_ = false;
            bodyOpaque_ = false;
            Boundary();
            break;
        case End::Head:
            EndHead();
            break;
        case End::HeadTooLong:
            // Not HTTP, or a head no device takes.
            framingLost_ = true;
            head_.clear();
            break;
        case End::None:
            break;
    }
    return n;
}

void PasswordMasker::EndHead() {
    const std::int64_t length = DeclaredContentLength(head_);
    const std::string charset = DeclaredCharset(head_);
    head_.clear();
    if (length == kUnreadableLength) {
        framingLost_ = true;
        return;
    }
    Boundary();
    if (length > 0) {
        inBody_ = true;
        bodyLeft_ = static_cast<std::uint64_t>(length);
        bodyOpaque_ = !charset.empty() && !IsUnitSearchableEncoding(charset);
    }
}

void PasswordMasker::Boundary() {
    for (MaskView& view : views_) {
        view.Boundary(marks_);
    }
}

std::string PasswordMasker::GiveOut(std::uint64_t upTo) {
    const auto n = static_cast<std::size_t>(upTo - marks_.start);
    std::string out = marks_.bytes.substr(0, n);
    if (maskedOut_ != nullptr) {
        maskedOut_->insert(maskedOut_->end(), marks_.masked.begin(),
                           marks_.masked.begin() + static_cast<std::ptrdiff_t>(n));
    }
    marks_.bytes.erase(0, n);
    marks_.masked.erase(marks_.masked.begin(),
                        marks_.masked.begin() + static_cast<std::ptrdiff_t>(n));
    marks_.start = upTo;
    return out;
}

MaskedMessage MaskPasswordValues(std::string_view message) {
    PasswordMasker masker;
    std::vector<bool> masked;
    masker.maskedOut_ = &masked;
    MaskedMessage result;
    result.bytes = masker.Feed(message);
    result.bytes += masker.Flush();
    for (std::size_t i = 0; i < masked.size();) {
        if (!masked[i]) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        while (i < masked.size() && masked[i]) {
            ++i;
        }
        result.masked.emplace_back(begin, i);
    }
    return result;
}

}  // namespace kyr
