#include "transcript/password_masker.h"

#include <algorithm>

namespace kyr {
namespace {

constexpr std::string_view kName = "password=";

// Length of the longest suffix of text that is a proper prefix of kName+quote.
std::size_t PartialNameAtEnd(std::string_view text) {
    const std::size_t longest = std::min(text.size(), kName.size());
    for (std::size_t n = longest; n > 0; --n) {
        if (text.substr(text.size() - n) == kName.substr(0, n)) {
            return n;
        }
    }
    return 0;
}

}  // namespace

std::string PasswordMasker::Feed(std::string_view bytes) {
    std::string pending = std::move(held_);
    held_.clear();
    pending.append(bytes);

    std::string out;
    out.reserve(pending.size());
    std::size_t i = 0;
    while (i < pending.size()) {
        if (quote_ != '\0') {
            const char c = pending[i++];
            if (c == quote_) {
                quote_ = '\0';
                out += c;
            } else {
                out += '*';
            }
            continue;
        }
        const std::size_t at = pending.find(kName, i);
        if (at == std::string_view::npos) {
            const std::string_view rest = std::string_view(pending).substr(i);
            const std::size_t keep = PartialNameAtEnd(rest);
            out.append(rest.substr(0, rest.size() - keep));
            held_.assign(rest.substr(rest.size() - keep));
            return out;
        }
        const std::size_t afterName = at + kName.size();
        if (afterName == pending.size()) {
            // "password=" is whole but its quote has not come yet.
            out.append(pending, i, at - i);
            held_.assign(pending, at, std::string::npos);
            return out;
        }
        out.append(pending, i, afterName - i);
        const char q = pending[afterName];
        if (q == '"' || q == '\'') {
            quote_ = q;
            out += q;
            i = afterName + 1;
        } else {
            i = afterName;
        }
    }
    return out;
}

std::string PasswordMasker::Flush() {
    std::string rest = std::move(held_);
    held_.clear();
    return rest;
}

}  // namespace kyr
