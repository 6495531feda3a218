#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kyr {

// What an XML body the tools read may hold: the simulator's bounds for a
// request (64 attributes an element, 4096 elements, 64 levels), and names of
// at most 1024 bytes. The protocol's biggest messages have about thirty
// elements of at most ten attributes, so real answers are far inside them.
struct XmlLimits {
    std::size_t attributesPerElement = 64;
    std::size_t elements = 4096;
    std::size_t depth = 64;
    std::size_t nameBytes = 1024;
};

// The limit `body` goes beyond, said for a person ("more than 64 attributes
// in one element"), or nothing. One pass over the bytes, to run before an
// XML reader sees them: the reader's check for repeated attributes takes
// time growing with the square of an element's attribute count, so a
// 1 MB start tag would take it most of a minute. Comments, CDATA sections
// and processing instructions are stepped over; a document type declaration
// is refused, since its declarations could add attributes this pass cannot
// see. A body that is not well-formed may be counted loosely; the reader
// refuses it afterwards anyway.
std::optional<std::string> XmlBeyondLimits(std::string_view body, const XmlLimits& limits = {});

}  // namespace kyr
