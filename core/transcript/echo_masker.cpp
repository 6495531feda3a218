#include "transcript/echo_masker.h"

#include <algorithm>

namespace kyr {
namespace {

// Passwords kept for finding again: a session logs in with one, a test
// perhaps with a few; the oldest goes first.
constexpr std::size_t kNeedlesKept = 16;

bool IsWordChar(std::uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::uint32_t UnitAt(const std::string& data, std::size_t at, int width, bool bigEndian) {
    std::uint32_t c = 0;
    for (int i = 0; i < width; ++i) {
        const int from = bigEndian ? i : width - 1 - i;
        c = (c << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(from)]);
    }
    return c;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The same text in UTF-8 (surrogate pairs joined); empty when it is not text.
std::string AsUtf8(const SentSecret& s) {
    std::string out;
    const auto w = static_cast<std::size_t>(s.unitWidth);
    for (std::size_t at = 0; at + w <= s.bytes.size(); at += w) {
        std::uint32_t c = UnitAt(s.bytes, at, s.unitWidth, s.bigEndian);
        if (s.unitWidth == 2 && c >= 0xD800 && c < 0xDC00 && at + 2 * w <= s.bytes.size()) {
            const std::uint32_t low = UnitAt(s.bytes, at + w, 2, s.bigEndian);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                at += w;
            }
        }
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            return {};
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

void EchoMasker::Learn(const SentSecret& secret) {
    if (secret.bytes.empty() ||
        std::all_of(secret.bytes.begin(), secret.bytes.end(), [](char c) { return c == '*'; })) {
        return;
    }
    Add({secret.bytes, secret.unitWidth, secret.bigEndian});
    if (secret.unitWidth > 1) {
        if (std::string utf8 = AsUtf8(secret); !utf8.empty()) {
            Add({std::move(utf8), 1, false});
        }
    }
}

void EchoMasker::Add(Needle needle) {
    for (const Needle& n : needles_) {
        if (n.bytes == needle.bytes && n.width == needle.width && n.bigEndian == needle.bigEndian) {
            return;
        }
    }
    if (needles_.size() == kNeedlesKept) {
        needles_.erase(needles_.begin());
    }
    needles_.push_back(std::move(needle));
}

std::string EchoMasker::Feed(std::uint64_t conn, std::string_view bytes) {
    if (needles_.empty()) {
        return std::string(bytes);
    }
    std::string data = std::move(held_[conn]);
    held_.erase(conn);
    data.append(bytes);
    for (const Needle& needle : needles_) {
        MaskAll(needle, data);
    }
    std::size_t hold = 0;
    for (const Needle& needle : needles_) {
        hold = std::max(hold, HeldTail(needle, data));
    }
    if (hold > 0) {
        held_[conn] = data.substr(data.size() - hold);
        data.resize(data.size() - hold);
    }
    return data;
}

std::string EchoMasker::Flush(std::uint64_t conn) {
    const auto it = held_.find(conn);
    if (it == held_.end()) {
        return {};
    }
    std::string rest = std::move(it->second);
    held_.erase(it);
    return rest;
}

void EchoMasker::MaskAll(const Needle& needle, std::string& data) const {
    const auto w = static_cast<std::size_t>(needle.width);
    const std::uint32_t first = UnitAt(needle.bytes, 0, needle.width, needle.bigEndian);
    const std::uint32_t last =
        UnitAt(needle.bytes, needle.bytes.size() - w, needle.width, needle.bigEndian);
    for (std::size_t at = data.find(needle.bytes); at != std::string::npos;
         at = data.find(needle.bytes, at + 1)) {
        const std::size_t end = at + needle.bytes.size();
        if (IsWordChar(first) && at >= w &&
            IsWordChar(UnitAt(data, at - w, needle.width, needle.bigEndian))) {
            continue;
        }
        if (IsWordChar(last) && end + w <= data.size() &&
            IsWordChar(UnitAt(data, end, needle.width, needle.bigEndian))) {
            continue;
        }
        for (std::size_t i = at; i < end; i += w) {
            for (std::size_t b = 0; b < w; ++b) {
                const bool star = needle.bigEndian ? b == w - 1 : b == 0;
                data[i + b] = star ? '*' : '\0';
            }
        }
        at = end - 1;
    }
}

// The longest tail of data that is the start of the needle. A whole needle
// at the very end is masked already: that a word might go on is not waited for.
std::size_t EchoMasker::HeldTail(const Needle& needle, const std::string& data) const {
    const auto w = static_cast<std::size_t>(needle.width);
    const std::uint32_t first = UnitAt(needle.bytes, 0, needle.width, needle.bigEndian);
    const std::size_t longest = std::min(needle.bytes.size() - 1, data.size());
    for (std::size_t n = longest; n > 0; --n) {
        const std::size_t at = data.size() - n;
        if (data.compare(at, n, needle.bytes, 0, n) != 0) {
            continue;
        }
        if (IsWordChar(first) && at >= w &&
            IsWordChar(UnitAt(data, at - w, needle.width, needle.bigEndian))) {
            continue;
        }
        return n;
    }
    return 0;
}

}  // namespace kyr
