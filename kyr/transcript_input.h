#pragma once

#include <QString>
#include <optional>

#include "transcript/transcript_reader.h"

namespace kyr::cli {

// Reads a transcript for a command. A file that is not one is reported on
// stderr (file, line, what is wrong) and gives nothing; a file whose last
// line was cut short is read up to it, with a warning saying so.
std::optional<Transcript> LoadTranscript(const QString& command, const QString& path);

}  // namespace kyr::cli
