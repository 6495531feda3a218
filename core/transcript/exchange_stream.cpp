#include "transcript/exchange_stream.h"

#include <cstdint>
#include <utility>

namespace kyr {

ExchangeStream::ExchangeStream(TranscriptLimits limits, std::size_t segment)
    : stream_(std::move(limits)), segment_(segment) {}

bool ExchangeStream::Open(const std::string& path) {
    if (!stream_.Open(path)) {
        failed_ = true;
        return false;
    }
    return true;
}

void ExchangeStream::OpenText(std::string_view text, const std::string& fileName) {
    stream_.OpenText(text, fileName);
}

void ExchangeStream::Keep(std::vector<Exchange>&& exchanges) {
    for (Exchange& e : exchanges) {
        ready_.push_back(std::move(e));
    }
}

bool ExchangeStream::Next(Exchange& out) {
    while (ready_.empty() && !ended_ && !failed_) {
        const TranscriptStream::Item item = stream_.Next();
        if (item == TranscriptStream::Item::Error) {
            failed_ = true;
            ready_.clear();
        } else if (item == TranscriptStream::Item::End) {
            Keep(framer_.Finish());
            ended_ = true;
        } else if (item == TranscriptStream::Item::Header) {
            Keep(framer_.Finish());
            wanted_ = segment_ == 0 || segment_ == stream_.SegmentNumber();
        } else if (wanted_) {
            framer_.Add(std::move(stream_.Current()));
            Keep(framer_.TakeReady());
        }
    }
    if (ready_.empty()) {
        return false;
    }
    out = std::move(ready_.front());
    ready_.pop_front();
    return true;
}

void ExchangeStream::SkipRest() {
    wanted_ = false;
    segment_ = SIZE_MAX;  // no later segment is framed either
    ready_.clear();
    Exchange ignored;
    while (Next(ignored)) {
    }
}

}  // namespace kyr
