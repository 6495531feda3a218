#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kyr {

// Standard base64 (RFC 4648 section 4) with '=' padding. Transcripts carry the
// wire bytes in it, so any byte value survives a JSON string.
std::string EncodeBase64(std::string_view bytes);

// The same text appended to out (no copy of a large text).
void AppendBase64(std::string_view bytes, std::string& out);

// The bytes of a padded base64 text, or nothing when the text is not exactly
// that: a length that is not a multiple of 4, a character outside the
// alphabet, padding anywhere but the end, or padding bits that are not zero.
// Being strict means one byte sequence has one spelling in a transcript.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace kyr
