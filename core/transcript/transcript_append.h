#pragma once

#include <string>

namespace kyr {

// What adding a new segment to a transcript file found.
struct AppendPreparation {
    bool ok = false;
    std::string error;  // when !ok: "FILE: why", nothing was changed
    std::string note;   // when ok, perhaps: what was done to the file first
};

// Makes a file ready for a new segment at its end, never emptying it: a
// missing or empty file is fine as it is; a file whose first line is not a
// transcript header is refused (it is some other file, given by mistake); a
// last line without its "\n" (a writer killed mid-line) is cut off, since no
// reader can use it and a header written after it would spoil the line
// before every following segment; the note says how many bytes went.
AppendPreparation PrepareTranscriptAppend(const std::string& path);

}  // namespace kyr
