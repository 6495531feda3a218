#pragma once

#include <QString>

#include "transcript/background_writer.h"

namespace kyr::cli {

// What to do when the transcript to write exists already: never empty it
// unasked. Refuse says so and names the two choices; Append adds a new
// segment (its own header line, then its records) after what is there;
// Replace writes to a new name beside it and renames that over the old file,
// so the file is at every moment either the old recording or the new one.
enum class ExistingTranscript { Refuse, Append, Replace };

// Opens writer on path as told; false with a one-line error naming the file.
bool OpenTranscriptOutput(BackgroundTranscriptWriter& writer, const QString& path,
                          const TranscriptHeader& header, ExistingTranscript existing,
                          QString& error);

}  // namespace kyr::cli
