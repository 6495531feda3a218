#pragma once

#include <string_view>

namespace kyr {

// True when a document in the named encoding (as an XML declaration or a
// Content-Type charset names it) can be searched for password attributes one
// code unit at a time: every character below 0x80 is one unit of that value
// and no unit of another character equals one. UTF-8, US-ASCII, the
// ISO-8859 and Windows-125x single-byte sets, UTF-16 and UTF-32 are; a
// stateful or shifted encoding (UTF-7, ISO-2022-*, SCSU, EBCDIC ...) is not,
// and nor is any name this list does not know, so a document in one is
// masked whole.
bool IsUnitSearchableEncoding(std::string_view name);

}  // namespace kyr
