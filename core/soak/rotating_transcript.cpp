#include "soak/rotating_transcript.h"

#include "transcript/transcript_append.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace kyr {

std::optional<std::uint64_t> ParseSizeBytes(std::string_view text) {
    std::uint64_t scale = 1;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
                scale = 1ULL << 10;
                break;
            case 'M':
                scale = 1ULL << 20;
                break;
            case 'G':
                scale = 1ULL << 30;
                break;
            default:
                break;
        }
    }
    const std::string_view digits = scale == 1 ? text : text.substr(0, text.size() - 1);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        n > (1ULL << 50) / scale || n * scale < 4096) {
        return std::nullopt;
    }
    return n * scale;
}

std::string OlderPartPath(const std::string& path) {
    const std::filesystem::path p(path);
    return (p.parent_path() / (p.stem().string() + ".1" + p.extension().string())).string();
}

bool RotatingTranscript::Open(const std::string& path, const TranscriptHeader& header,
                              std::uint64_t maxBytes, std::string& error, bool append) {
    m_path = path;
    m_header = header;
    m_maxBytes = maxBytes;
    m_bytes = 0;
    if (!append) {
        return m_writer.Open(path, header, error);
    }
    const AppendPreparation ready = PrepareTranscriptAppend(path);
    if (!ready.ok) {
        error = ready.error;
        return false;
    }
    return m_writer.Open(path, header, error, TranscriptWriter::Mode::Append);
}

bool RotatingTranscript::Rotate() {
    m_writer.Close();
    std::error_code failed;
    std::filesystem::rename(m_path, OlderPartPath(m_path), failed);
    if (failed) {
        m_error = "cannot rename " + m_path + ": " + failed.message();
        return false;
    }
    if (!m_writer.Open(m_path, m_header, m_error)) {
        return false;
    }
    ++m_rotations;
    m_bytes = 0;
    return true;
}

bool RotatingTranscript::Append(Record record) {
    if (m_maxBytes > 0 && m_bytes >= m_maxBytes) {
        m_seqBase = record.seq - 1;
        m_timeBase = record.tUs;
        if (!Rotate()) {
            return false;
        }
    }
    record.seq -= m_seqBase;
    record.tUs -= m_timeBase;
    // Base64 makes data 4/3 as long; the line's names and times about 120 bytes.
    m_bytes += record.data.size() * 4 / 3 + record.event.size() + 120;
    if (!m_writer.Append(record)) {
        m_error = m_writer.LastError();
        return false;
    }
    return true;
}

}  // namespace kyr
