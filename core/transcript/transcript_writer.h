#pragma once

#include <cstdio>
#include <string>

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

    // Creates (or empties) the file and writes the header line. On failure
    // error names the file and the reason.
    bool Open(const std::string& path, const TranscriptHeader& header, std::string& error);

    // Appends one record line. False (with LastError) when the disk refused it;
    // the writer then stays closed rather than leave a half line behind more.
    bool Append(const Record& record);

    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& LastError() const { return lastError_; }

  private:
    bool WriteLine(const std::string& line);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string lastError_;
};

}  // namespace kyr
