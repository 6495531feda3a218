#pragma once

#include <QXmlStreamReader>
#include <cstddef>
#include <optional>
#include <string_view>

#include "kyr/message_key.h"

namespace kyr::cli {

// How much of a body is searched for its first start tag: the key is in the
// first tag, and a piece of a big answer has none worth reading past this.
inline constexpr std::size_t kKeySearch = 64 * 1024;

// Where the first thing that looks like a start tag ends (after its '>'),
// or npos; tagStart is set to its '<'. The XML reader can then be given the
// body up to there only: it reads the same first element as from the whole
// body, without the rest.
std::size_t FirstStartTagEnd(std::string_view body, std::size_t& tagStart);

// True when what comes before the first start tag changes nothing about how
// the tag reads: blanks, or an XML declaration of UTF-8 (as good as none).
// Anything else (another encoding, a DOCTYPE, text that is not XML) is left
// to the reader.
bool PlainProlog(std::string_view prolog);

// The key of a start tag ("<request id=... >") read without the XML reader,
// where that surely reads the same: names of ASCII letters, digits and
// "_.-" without a prefix, values of printable ASCII without a reference or
// a '<', each attribute once, none named xml*. Anything else gives nothing,
// and is left to the reader.
std::optional<MessageKey> PlainTagKey(std::string_view tag);

// KeyOfMessage for many messages in a row (the requests of a transcript):
// the same key, read with one XML reader kept and given only the first
// start tag when the body starts plainly, so a key costs about its tag
// rather than a new reader over the whole body.
class KeyReader {
  public:
    MessageKey Of(std::string_view message);

  private:
    QXmlStreamReader xml_;
};

}  // namespace kyr::cli
