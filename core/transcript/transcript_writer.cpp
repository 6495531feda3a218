#include "transcript/transcript_writer.h"

#include <cerrno>
#include <cstring>

#include "transcript/transcript_line.h"

namespace kyr {

TranscriptWriter::~TranscriptWriter() {
    Close();
}

bool TranscriptWriter::Open(const std::string& path, const TranscriptHeader& header,
                            std::string& error) {
    Close();
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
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

bool TranscriptWriter::WriteLine(const std::string& line) {
    const bool ok =
        std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0;
    if (!ok) {
        lastError_ = path_ + ": " + std::strerror(errno);
        std::fclose(file_);
        file_ = nullptr;
    }
    return ok;
}

void TranscriptWriter::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

}  // namespace kyr
