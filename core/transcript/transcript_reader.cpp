#include "transcript/transcript_reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <variant>

#include "transcript/transcript_line.h"

namespace kyr {
namespace {

// Takes lines one at a time and checks each against the lines before it in
// its segment.
class LineChecker {
  public:
    explicit LineChecker(const std::string& fileName) { result_.error.file = fileName; }

    // A whole line (it had its "\n"). False once the file is known to be bad.
    bool Accept(std::string_view line) {
        ++lineNo_;
        std::string error;
        if (lineNo_ == 1) {
            auto header = ParseHeaderLine(line, error);
            if (!header) {
                return Fail(error);
            }
            StartSegment(std::move(*header));
            return true;
        }
        auto parsed = ParseLaterLine(line, error);
        if (!parsed) {
            return Fail(error);
        }
        if (auto* header = std::get_if<TranscriptHeader>(&*parsed)) {
            StartSegment(std::move(*header));
            return true;
        }
        Record& record = std::get<Record>(*parsed);
        if (!InOrder(record, error)) {
            return Fail(error);
        }
        result_.transcript.segments.back().records.push_back(std::move(record));
        return true;
    }

    // The rest after the last "\n"; empty when the file ended cleanly.
    TranscriptReadResult Finish(std::string_view tail) {
        if (!tail.empty()) {
            // A complete object that only lacks its "\n" is still a line; a
            // part of one after a valid header is a writer cut short.
            std::string error;
            if (lineNo_ > 0 && !ParseLaterLine(tail, error)) {
                result_.transcript.cutShort = true;
            } else if (!Accept(tail)) {
                return std::move(result_);
            }
        }
        if (lineNo_ == 0) {
            Fail("empty file: not a transcript");
            return std::move(result_);
        }
        Transcript& t = result_.transcript;
        t.header = t.segments.front().header;
        t.records = t.segments.front().records;
        result_.ok = true;
        return std::move(result_);
    }

    TranscriptReadResult Failed() { return std::move(result_); }

  private:
    void StartSegment(TranscriptHeader header) {
        TranscriptSegment segment;
        segment.header = std::move(header);
        segment.headerLine = lineNo_;
        result_.transcript.segments.push_back(std::move(segment));
    }

    bool InOrder(const Record& r, std::string& error) const {
        const auto& records = result_.transcript.segments.back().records;
        if (records.empty()) {
            return true;
        }
        if (r.seq <= records.back().seq) {
            error = "\"seq\" " + std::to_string(r.seq) + " does not follow " +
                    std::to_string(records.back().seq);
            return false;
        }
        if (r.tUs < records.back().tUs) {
            error = "\"t_us\" goes back in time";
            return false;
        }
        return true;
    }

    bool Fail(const std::string& message) {
        result_.error.line = lineNo_;
        result_.error.message = message;
        return false;
    }

    TranscriptReadResult result_;
    std::size_t lineNo_ = 0;
};

}  // namespace

std::string TranscriptError::Text() const {
    if (line == 0) {
        return file + ": " + message;
    }
    return file + ":" + std::to_string(line) + ": " + message;
}

TranscriptReadResult ParseTranscriptText(std::string_view text, const std::string& fileName) {
    LineChecker checker(fileName);
    std::size_t start = 0;
    for (std::size_t nl = text.find('\n'); nl != std::string_view::npos;
         nl = text.find('\n', start)) {
        if (!checker.Accept(text.substr(start, nl - start))) {
            return checker.Failed();
        }
        start = nl + 1;
    }
    return checker.Finish(text.substr(start));
}

TranscriptReadResult ReadTranscriptFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        TranscriptReadResult r;
        r.error.file = path;
        r.error.message = std::string("cannot be read: ") + std::strerror(errno);
        return r;
    }
    LineChecker checker(path);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) {
            // The last line had no "\n".
            return checker.Finish(line);
        }
        if (!checker.Accept(line)) {
            return checker.Failed();
        }
    }
    if (in.bad()) {
        TranscriptReadResult r;
        r.error.file = path;
        r.error.message = "read failed";
        return r;
    }
    return checker.Finish({});
}

}  // namespace kyr
