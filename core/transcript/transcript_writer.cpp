#include "transcript/transcript_writer.h"

#include <cerrno>
#include <cstring>

#include "transcript/transcript_line.h"

namespace kyr {

TranscriptWriter::~TranscriptWriter() {
    Close();
}

bool TranscriptWriter::Open(const std::string& path, const TranscriptHeader& header,
                            std::string& error, Mode mode) {
    Close();
    path_ = path;
    file_ = std::fopen(path.c_str(), mode == Mode::Append ? "ab" : "wb");
    if (file_ == nullptr) {
        error = path + ": " + std::strerror(errno);
        lastError_ = error;
        return false;
    }
    if (!WriteLine(HeaderLine(header))) {
        error = lastError_;
        return false;
    }
    return true;
}

bool TranscriptWriter::Append(const Record& record) {
    if (file_ == nullptr) {
        if (lastError_.empty()) {
            lastError_ = "transcript is not open";
        }
        return false;
    }
    return WriteLine(RecordLine(record));
}

bool TranscriptWriter::AppendUnflushed(const Record& record) {
    if (file_ == nullptr) {
        return Append(record);
    }
    return WriteLine(RecordLine(record), false);
}

bool TranscriptWriter::Flush() {
    if (file_ == nullptr) {
        return false;
    }
    return std::fflush(file_) == 0 || Failed();
}

bool TranscriptWriter::WriteLine(const std::string& line, bool flush) {
    const bool ok = std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
                    (!flush || std::fflush(file_) == 0);
    return ok || Failed();
}

// The disk refused: the error is kept and the file closed, so no more half
// lines can follow.
bool TranscriptWriter::Failed() {
    lastError_ = path_ + ": " + std::strerror(errno);
    std::fclose(file_);
    file_ = nullptr;
    return false;
}

void TranscriptWriter::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace kyr
