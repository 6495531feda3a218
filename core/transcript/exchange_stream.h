#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "transcript/exchanges.h"
#include "transcript/transcript_stream.h"

namespace kyr {

// The exchanges of a transcript file one at a time, in the order
// ExchangesOf gives them segment after segment, read as the records come:
// an exchange is handed out once it is complete (transcript/exchanges.h), so
// what is held is the exchanges still open, not the file.
class ExchangeStream {
  public:
    // segment: the 1-based segment whose exchanges are given; 0: every one.
    explicit ExchangeStream(TranscriptLimits limits = {}, std::size_t segment = 0);

    // False when the file cannot be opened; Error() says why.
    bool Open(const std::string& path);
    // Reads text already in memory (it must outlive the stream).
    void OpenText(std::string_view text, const std::string& fileName);

    // The next exchange; false at the end of the file or on an error.
    bool Next(Exchange& out);
    // Reads what is left without framing it, for the end and the error only.
    void SkipRest();

    bool Ended() const { return ended_; }
    bool Failed() const { return failed_; }
    const TranscriptError& Error() const { return stream_.Error(); }
    bool CutShort() const { return stream_.CutShort(); }
    // The segments read so far: all of them once Ended().
    std::size_t Segments() const { return stream_.SegmentNumber(); }

  private:
    void Keep(std::vector<Exchange>&& exchanges);

    TranscriptStream stream_;
    std::size_t segment_;
    ExchangeFramer framer_;  // each segment's conn numbers are its own
    std::deque<Exchange> ready_;
    bool wanted_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace kyr
