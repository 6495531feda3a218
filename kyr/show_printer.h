#pragma once

#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "transcript/record.h"

namespace kyr::cli {

struct ShowOptions {
    bool hex = false;
    bool xml = false;
    std::optional<Direction> only;  // show only tx or only rx records
};

// The text of `kyr show`, written record by record into a buffer that goes
// to the stream in large writes: a transcript of any length prints in
// bounded memory, and no line costs a flush of its own. Bytes are shown by
// the core's one rule (VisibleBytes), so the output is valid UTF-8 without
// a raw control byte.
class ShowPrinter {
  public:
    ShowPrinter(ShowOptions options, std::FILE* out);

    // The heading of the segment whose header is on line `line` of the file.
    void Segment(std::size_t number, std::size_t line, const TranscriptHeader& header);
    void Show(const Record& record);
    void Line(std::string_view text);

    // Writes what is buffered; false (with errno set) when the stream failed.
    bool Flush();

  private:
    void ShowBytes(const Record& r);
    std::string KeyNote(std::string_view data);
    void Reserve();

    ShowOptions options_;
    std::FILE* out_;
    std::string buffer_;
    std::int64_t previousUs_ = 0;
    bool failed_ = false;
    QXmlStreamReader xml_;
};

}  // namespace kyr::cli
