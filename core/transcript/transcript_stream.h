#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "transcript/record.h"
#include "transcript/transcript_reader.h"

namespace kyr {

// Reads a transcript record by record with the reader's checks (every line
// valid, order within a segment, a line cut short at the end reported), in
// memory bounded by the longest line: a file of any length can be shown,
// compared or played without holding it.
class TranscriptStream {
  public:
    enum class Item {
        Header,  // a segment starts: SegmentHeader(), SegmentNumber(), HeaderLine()
        Record,  // a record of the current segment: Current()
        End,     // the file is read (CutShort() says how it ended)
        Error,   // Error() says where and why; nothing more follows
    };

    explicit TranscriptStream(TranscriptLimits limits = {});
    ~TranscriptStream();
    TranscriptStream(const TranscriptStream&) = delete;
    TranscriptStream& operator=(const TranscriptStream&) = delete;

    // False when the file cannot be opened; Error() says why.
    bool Open(const std::string& path);
    // Reads text already in memory (it must outlive the stream); fileName is
    // only used in errors.
    void OpenText(std::string_view text, const std::string& fileName);

    Item Next();

    const TranscriptHeader& SegmentHeader() const { return header_; }
    std::size_t SegmentNumber() const { return segments_; }
    std::size_t HeaderLine() const { return headerLine_; }
    // The record just read; the caller may move from it.
    Record& Current() { return record_; }
    // The line of the item just read (1-based).
    std::size_t Line() const { return lineNo_; }
    // Where that line sits in the file: its first byte, and its length
    // without the "\n" (so it can be read back later).
    std::uint64_t LineOffset() const { return lineOffset_; }
    std::size_t LineLength() const { return lineLength_; }
    bool CutShort() const { return cutShort_; }
    const TranscriptError& Error() const { return error_; }

  private:
    Item Accept(std::string_view line);
    Item Finish(std::string_view tail);
    Item Fail(std::size_t line, std::string message);
    bool InOrder(const Record& r, std::string& error) const;
    std::size_t LimitOfNextLine() const;
    Item TooLong(std::size_t limit);
    // Reads more of the file into the buffer; false at its end or on an error.
    bool Refill(Item& failed);

    TranscriptLimits limits_;
    int fd_ = -1;
    std::string fileName_;

    // The bytes not yet taken: [begin_, end_) of the buffer (or of the text).
    struct FreeBuffer {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, FreeBuffer> buffer_;
    std::size_t capacity_ = 0;
    const char* data_ = nullptr;
    std::size_t begin_ = 0;
    std::size_t scanned_ = 0;  // no "\n" in [begin_, scanned_)
    std::size_t end_ = 0;
    std::size_t offset_ = 0;  // bytes of the file read so far
    bool atEnd_ = false;
    bool done_ = false;

    std::size_t lineNo_ = 0;
    std::uint64_t lineOffset_ = 0;
    std::size_t lineLength_ = 0;
    TranscriptHeader header_;
    std::size_t segments_ = 0;
    std::size_t headerLine_ = 0;
    Record record_;
    bool haveRecord_ = false;  // record_ is a record of this segment
    std::uint64_t lastSeq_ = 0;
    std::int64_t lastTUs_ = 0;
    bool cutShort_ = false;
    TranscriptError error_;
};

}  // namespace kyr
