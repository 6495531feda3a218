#include "transcript/transcript_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "transcript/transcript_line.h"

namespace kyr {
namespace {

constexpr std::size_t kWriteBuffer = 256 * 1024;

}  // namespace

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
    // A record line is about the size of stdio's own buffer, so each went to
    // the kernel in a write of its own; a bigger buffer writes many at once.
    std::setvbuf(file_, nullptr, _IOFBF, kWriteBuffer);
    // Whole lines end where the file ends now (an appended segment follows the old ones).
    struct stat info = {};
    flushed_ = written_ =
        ::fstat(fileno(file_), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    unflushedEnds_.clear();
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
    if (std::fflush(file_) != 0) {
        return Failed();
    }
    flushed_ = written_;
    unflushedEnds_.clear();
    return true;
}

bool TranscriptWriter::WriteLine(const std::string& line, bool flush) {
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) {
        return Failed();
    }
    written_ += line.size();
    unflushedEnds_.push_back(written_);
    return !flush || Flush();
}

// The disk refused: the error is kept and the file closed, so no more half
// lines can follow, and what the system holds is cut back to the end of its
// last whole line (a half line would make the file unreadable from there).
bool TranscriptWriter::Failed() {
    lastError_ = path_ + ": " + std::strerror(errno);
    const int fd = ::dup(fileno(file_));
    std::fclose(file_);  // may still write part of its buffer: the size is read after it
    file_ = nullptr;
    struct stat info = {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const auto size = static_cast<std::uint64_t>(info.st_size);
        std::uint64_t whole = flushed_;
        for (const std::uint64_t end : unflushedEnds_) {
            whole = end <= size ? end : whole;
        }
        if (whole < size && ::ftruncate(fd, static_cast<off_t>(whole)) != 0) {
            lastError_ += " (and the last half line could not be cut off)";
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    unflushedEnds_.clear();
    return false;
}

void TranscriptWriter::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace kyr
