#include "plan/answer_reader.h"

#include <algorithm>
#include <charconv>

namespace kyr {
namespace {

constexpr std::string_view kStatusStart = "HTTP/";
constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::size_t kMaxHead = 64 * 1024;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithName(std::string_view line, std::string_view name) {
    return line.size() >= name.size() &&
           std::equal(name.begin(), name.end(), line.begin(),
                      [](char a, char b) { return Lower(a) == Lower(b); });
}

}  // namespace

void AnswerReader::Append(std::string_view bytes) {
    if (m_broken.empty()) {
        m_buffer.append(bytes);
    }
}

std::optional<std::string> AnswerReader::Take() {
    if (!m_broken.empty() || m_buffer.empty()) {
        return std::nullopt;
    }
    const std::size_t checked = std::min(m_buffer.size(), kStatusStart.size());
    if (std::string_view(m_buffer).substr(0, checked) != kStatusStart.substr(0, checked)) {
        m_broken = "the answer is not HTTP";
        return std::nullopt;
    }
    const auto headEnd = m_buffer.find(kHeadEnd);
    if (headEnd == std::string::npos) {
        if (m_buffer.size() > kMaxHead) {
            m_broken = "the answer's head is over 64 KiB";
        }
        return std::nullopt;
    }
    const auto length = BodyLength(std::string_view(m_buffer).substr(0, headEnd));
    if (!length) {
        return std::nullopt;
    }
    const std::size_t total = headEnd + kHeadEnd.size() + *length;
    if (m_buffer.size() < total) {
        return std::nullopt;
    }
    std::string answer = m_buffer.substr(0, total);
    m_buffer.erase(0, total);
    return answer;
}

std::optional<std::size_t> AnswerReader::BodyLength(std::string_view head) {
    constexpr std::string_view kName = "content-length:";
    std::size_t at = 0;
    while (at < head.size()) {
        const auto end = std::min(head.find("\r\n", at), head.size());
        std::string_view line = head.substr(at, end - at);
        at = end + 2;
        if (!StartsWithName(line, kName)) {
            continue;
        }
        line.remove_prefix(kName.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        std::size_t length = 0;
        const auto [end2, error] = std::from_chars(line.data(), line.data() + line.size(), length);
        if (error != std::errc() || end2 != line.data() + line.size() || line.empty()) {
            m_broken = "the answer's Content-Length cannot be read";
            return std::nullopt;
        }
        if (length > m_maxBody) {
            m_broken = "the answer's Content-Length " + std::to_string(length) +
                       " is over the limit of " + std::to_string(m_maxBody) + " bytes";
            if (!m_raiseHint.empty()) {
                m_broken += " (" + m_raiseHint + ")";
            }
            return std::nullopt;
        }
        return length;
    }
    m_broken = "the answer has no Content-Length";
    return std::nullopt;
}

std::string_view AnswerBody(std::string_view answer) {
    const auto headEnd = answer.find(kHeadEnd);
    return headEnd == std::string_view::npos ? std::string_view()
                                             : answer.substr(headEnd + kHeadEnd.size());
}

std::string AnswerStart(std::string_view answer, std::size_t limit) {
    return std::string(answer.substr(0, limit));
}

}  // namespace kyr
