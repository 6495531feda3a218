#include "transcript/transcript_reader.h"

#include "transcript/transcript_stream.h"

namespace kyr {
namespace {

// Every item of the stream, kept: the whole transcript in memory.
TranscriptReadResult Collect(TranscriptStream& stream) {
    TranscriptReadResult result;
    Transcript& t = result.transcript;
    for (;;) {
        switch (stream.Next()) {
            case TranscriptStream::Item::Header: {
                TranscriptSegment segment;
                segment.header = stream.SegmentHeader();
                segment.headerLine = stream.HeaderLine();
                t.segments.push_back(std::move(segment));
                break;
            }
            case TranscriptStream::Item::Record:
                t.segments.back().records.push_back(std::move(stream.Current()));
                break;
            case TranscriptStream::Item::End:
                t.header = t.segments.front().header;
                t.records = t.segments.front().records;
                t.cutShort = stream.CutShort();
                result.ok = true;
                return result;
            case TranscriptStream::Item::Error:
                result.error = stream.Error();
                result.transcript = {};
                return result;
        }
    }
}

}  // namespace

std::string TranscriptError::Text() const {
    if (line == 0) {
        return file + ": " + message;
    }
    return file + ":" + std::to_string(line) + ": " + message;
}

TranscriptReadResult ParseTranscriptText(std::string_view text, const std::string& fileName,
                                         const TranscriptLimits& limits) {
    TranscriptStream stream(limits);
    stream.OpenText(text, fileName);
    return Collect(stream);
}

TranscriptReadResult ReadTranscriptFile(const std::string& path, const TranscriptLimits& limits) {
    TranscriptStream stream(limits);
    if (!stream.Open(path)) {
        TranscriptReadResult r;
        r.error = stream.Error();
        return r;
    }
    return Collect(stream);
}

}  // namespace kyr
