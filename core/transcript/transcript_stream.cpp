#include "transcript/transcript_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <variant>

#include "transcript/transcript_line.h"

namespace kyr {
namespace {

// Read in pieces this large: big enough that the system calls cost little,
// small enough that a file of short lines needs little memory.
constexpr std::size_t kChunk = std::size_t{4} << 20;

std::string SizeText(std::size_t bytes) {
    std::string text = std::to_string(bytes) + " bytes";
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) {
        text += " (" + std::to_string(bytes >> 20) + " MiB)";
    }
    return text;
}

}  // namespace

TranscriptStream::TranscriptStream(TranscriptLimits limits) : limits_(std::move(limits)) {}

TranscriptStream::~TranscriptStream() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool TranscriptStream::Open(const std::string& path) {
    fileName_ = path;
    error_.file = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        Fail(0, std::string("cannot be read: ") + std::strerror(errno));
        return false;
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

void TranscriptStream::OpenText(std::string_view text, const std::string& fileName) {
    fileName_ = fileName;
    error_.file = fileName;
    data_ = text.data();
    end_ = text.size();
    offset_ = text.size();  // all of it is in the "buffer"
    atEnd_ = true;
}

TranscriptStream::Item TranscriptStream::Fail(std::size_t line, std::string message) {
    error_.line = line;
    error_.message = std::move(message);
    done_ = true;
    return Item::Error;
}

std::size_t TranscriptStream::LimitOfNextLine() const {
    return lineNo_ == 0 ? std::min(limits_.maxLine, kMaxFirstTranscriptLine) : limits_.maxLine;
}

TranscriptStream::Item TranscriptStream::TooLong(std::size_t limit) {
    if (lineNo_ == 0 && limit < limits_.maxLine) {
        return Fail(1, "not a transcript: the first line is longer than " + SizeText(limit) +
                           ", where a header is a short line");
    }
    std::string message =
        "the line is longer than " + SizeText(limit) + ", the longest this reader takes";
    if (!limits_.raiseHint.empty()) {
        message += " (" + limits_.raiseHint + ")";
    }
    return Fail(lineNo_ + 1, std::move(message));
}

bool TranscriptStream::Refill(Item& failed) {
    if (atEnd_) {
        return false;
    }
    // Keep the unfinished line at the front, and room for a chunk after it.
    const std::size_t kept = end_ - begin_;
    const std::size_t needed = kept + kChunk;
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, kept);
        scanned_ -= begin_;
        begin_ = 0;
        end_ = kept;
    }
    if (needed > capacity_) {
        // realloc moves a large block by remapping its pages, so growing
        // never holds the old and the new buffer at once.
        const std::size_t grown =
            std::max(needed, std::min(capacity_ * 2, limits_.maxLine + kChunk));
        void* bigger = std::realloc(buffer_.get(), grown);
        if (bigger == nullptr) {
            failed =
                Fail(lineNo_ + 1, "out of memory: the line is longer than " + SizeText(kept) +
                                      ", and a buffer of " + SizeText(grown) + " could not be had");
            return false;
        }
        static_cast<void>(buffer_.release());
        buffer_.reset(static_cast<char*>(bigger));
        capacity_ = grown;
    }
    data_ = buffer_.get();
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.get() + end_, capacity_ - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            offset_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            atEnd_ = true;
            return false;
        }
        if (errno != EINTR) {
            failed = Fail(lineNo_ + 1, "read failed at byte " + std::to_string(offset_) + ": " +
                                           std::strerror(errno));
            return false;
        }
    }
}

TranscriptStream::Item TranscriptStream::Next() {
    if (done_) {
        return error_.message.empty() ? Item::End : Item::Error;
    }
    for (;;) {
        const std::size_t limit = LimitOfNextLine();
        const void* nl =
            scanned_ < end_ ? std::memchr(data_ + scanned_, '\n', end_ - scanned_) : nullptr;
        if (nl != nullptr) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(nl) - data_);
            const std::string_view line(data_ + begin_, at - begin_);
            begin_ = scanned_ = at + 1;
            if (line.size() > limit) {
                return TooLong(limit);
            }
            return Accept(line);
        }
        scanned_ = end_;
        if (end_ - begin_ > limit) {
            return TooLong(limit);
        }
        Item failed = Item::End;
        if (!Refill(failed)) {
            if (failed == Item::Error) {
                return failed;
            }
            if (atEnd_) {
                done_ = true;
                const std::string_view tail(data_ + begin_, end_ - begin_);
                begin_ = end_;
                return Finish(tail);
            }
        }
    }
}

TranscriptStream::Item TranscriptStream::Finish(std::string_view tail) {
    if (!tail.empty()) {
        // A complete object that only lacks its "\n" is still a line; a
        // part of one after a valid header is a writer cut short.
        std::string error;
        if (lineNo_ > 0 && !ParseLaterLine(tail, error)) {
            cutShort_ = true;
            return Item::End;
        }
        done_ = false;  // the tail is a line; the end comes after it
        const Item item = Accept(tail);
        if (item != Item::Error) {
            done_ = true;
        }
        return item;
    }
    if (lineNo_ == 0) {
        return Fail(0, "empty file: not a transcript");
    }
    return Item::End;
}

TranscriptStream::Item TranscriptStream::Accept(std::string_view line) {
    ++lineNo_;
    // The buffer ends at file byte offset_.
    lineOffset_ = offset_ - end_ + static_cast<std::size_t>(line.data() - data_);
    lineLength_ = line.size();
    std::string error;
    if (lineNo_ == 1) {
        auto header = ParseHeaderLine(line, error);
        if (!header) {
            return Fail(lineNo_, error);
        }
        header_ = std::move(*header);
    } else {
        auto parsed = ParseLaterLine(line, error);
        if (!parsed) {
            return Fail(lineNo_, error);
        }
        if (auto* record = std::get_if<Record>(&*parsed)) {
            if (!InOrder(*record, error)) {
                return Fail(lineNo_, error);
            }
            lastSeq_ = record->seq;
            lastTUs_ = record->tUs;
            haveRecord_ = true;
            record_ = std::move(*record);
            return Item::Record;
        }
        header_ = std::move(std::get<TranscriptHeader>(*parsed));
    }
    ++segments_;
    headerLine_ = lineNo_;
    haveRecord_ = false;
    return Item::Header;
}

bool TranscriptStream::InOrder(const Record& r, std::string& error) const {
    if (!haveRecord_) {
        return true;
    }
    if (r.seq <= lastSeq_) {
        error = "\"seq\" " + std::to_string(r.seq) + " does not follow " + std::to_string(lastSeq_);
        return false;
    }
    if (r.tUs < lastTUs_) {
        error = "\"t_us\" goes back in time";
        return false;
    }
    return true;
}

}  // namespace kyr
