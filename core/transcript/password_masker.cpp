#include "transcript/password_masker.h"

#include <algorithm>

#include "transcript/http_stream_framer.h"
#include "transcript/xml_encoding_names.h"

namespace kyr {
namespace {

constexpr std::string_view kEndOfHead = "\r\n\r\n";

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

}  // namespace

PasswordMasker::PasswordMasker() {
    views_.emplace_back(1, false, 0);
    for (const int width : {2, 4}) {
        for (const bool bigEndian : {false, true}) {
            for (int alignment = 0; alignment < width; ++alignment) {
                views_.emplace_back(width, bigEndian, alignment);
            }
        }
    }
}

std::string PasswordMasker::Feed(std::string_view bytes) {
    for (const char c : bytes) {
        TakeByte(static_cast<unsigned char>(c));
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

void PasswordMasker::TakeByte(unsigned char byte) {
    marks_.bytes += static_cast<char>(byte);
    marks_.masked.push_back(false);
    for (MaskView& view : views_) {
        view.Take(at_, byte, marks_);
    }
    if (inBody_ && bodyOpaque_) {
        marks_.Mask(at_, '*');
    }
    ++at_;
    if (framingLost_) {
        return;
    }
    if (!inBody_) {
        HeadByte(byte);
    } else if (--bodyLeft_ == 0) {
        inBody_ = false;
        bodyOpaque_ = false;
        Boundary();
    }
}

void PasswordMasker::HeadByte(unsigned char byte) {
    head_ += static_cast<char>(byte);
    if (head_.size() > HttpStreamFramer::kMaxHead) {
        // Not HTTP, or a head no device takes: the views read on without ends.
        framingLost_ = true;
        head_.clear();
        return;
    }
    if (head_.size() >= kEndOfHead.size() &&
        head_.compare(head_.size() - kEndOfHead.size(), kEndOfHead.size(), kEndOfHead) == 0) {
        EndHead();
    }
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
