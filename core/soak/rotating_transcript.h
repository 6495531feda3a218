#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "transcript/transcript_writer.h"

namespace kyr {

// "64K", "500M", "2G" (powers of 1024) or plain bytes; nothing unless at
// least 4 KiB, less than a few answers.
std::optional<std::uint64_t> ParseSizeBytes(std::string_view text);

// "runs/rx-1.jsonl" -> "runs/rx-1.1.jsonl": where the older part goes.
std::string OlderPartPath(const std::string& path);

// A transcript for a long run: once the file reaches `maxBytes` it is renamed
// to OlderPartPath (replacing the previous older part) and a new file begun
// with the same header, its records numbered again from 1 and timed again
// from 0, so each of the two files is a whole transcript a reader takes.
// A run of any length keeps at most about twice `maxBytes` on disk.
class RotatingTranscript {
  public:
    // maxBytes 0: never rotates. With `append`, the first file gets a new
    // segment after what it holds (see PrepareTranscriptAppend) instead of
    // being emptied.
    bool Open(const std::string& path, const TranscriptHeader& header, std::uint64_t maxBytes,
              std::string& error, bool append = false);
    bool Append(Record record);
    void Close() { m_writer.Close(); }
    // Why the last write failed, or empty.
    const std::string& LastError() const {
        return m_error.empty() ? m_writer.LastError() : m_error;
    }
    int Rotations() const { return m_rotations; }

  private:
    bool Rotate();

    TranscriptWriter m_writer;
    std::string m_path;
    TranscriptHeader m_header;
    std::uint64_t m_maxBytes = 0;
    std::uint64_t m_seqBase = 0;
    std::int64_t m_timeBase = 0;
    std::uint64_t m_bytes = 0;  // an estimate of the file's size: data and a line's fields
    int m_rotations = 0;
    std::string m_error;
};

}  // namespace kyr
