#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "transcript/record.h"

namespace kyr {

// Writes a transcript file line by line, flushing after every line, so a
// session cut short by a crash is still readable up to its last whole line.
class TranscriptWriter {
  public:
    TranscriptWriter() = default;
    ~TranscriptWriter();
    TranscriptWriter(const TranscriptWriter&) = delete;
    TranscriptWriter& operator=(const TranscriptWriter&) = delete;

    // Replace: creates (or empties) the file. Append: adds to the end of the
    // file (made when missing), so the header starts a new segment after the
    // recordings already there. Then writes the header line. On failure error
    // names the file and the reason.
    enum class Mode { Replace, Append };
    bool Open(const std::string& path, const TranscriptHeader& header, std::string& error,
              Mode mode = Mode::Replace);

    // Appends one record line. False (with LastError) when the disk refused it;
    // the writer then stays closed, and the file is cut back to its last whole
    // line, so that it stays readable up to there.
    bool Append(const Record& record);

    // For writing many lines at once: the line goes to the file's buffer,
    // Flush hands everything to the system. Both false when the disk refused.
    bool AppendUnflushed(const Record& record);
    bool Flush();

    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& LastError() const { return lastError_; }

  private:
    bool WriteLine(const std::string& line, bool flush = true);
    bool Failed();

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string lastError_;
    std::uint64_t flushed_ = 0;                 // bytes of whole lines the system holds
    std::vector<std::uint64_t> unflushedEnds_;  // where the lines since then end
    std::uint64_t written_ = 0;                 // bytes of whole lines handed to the buffer
};

}  // namespace kyr
