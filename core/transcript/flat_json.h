#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kyr {

// One value of a flat JSON object, as a transcript line reader needs it.
struct FlatValue {
    enum class Kind {
        String,       // text holds the decoded string
        Count,        // a whole number from 0 to 2^64-1, in count
        OtherNumber,  // negative, with a fraction or an exponent, or too large
        Other,        // true, false, null, an array or an object
    };
    Kind kind = Kind::Other;
    std::string_view text;
    std::uint64_t count = 0;
};

// The top-level fields of one JSON object. Transcript lines are read into it
// by a fast scanner for the shape every writer writes (ScanFlat); anything
// else is read by the general JSON parser and added field by field.
class FlatObject {
  public:
    // Reads `line` when it is certainly one valid JSON object (RFC 8259:
    // whitespace, escapes and UTF-8 checked) whose values are all strings and
    // whole numbers, with no key twice. False means "not certainly": the
    // caller must ask the general parser, which has the last word on whether
    // the line is valid. Strings without escapes are views into `line`.
    bool ScanFlat(std::string_view line);

    void Clear();
    void Add(std::string_view key, FlatValue value);
    // Keeps text alive as long as the object; the view to use for it.
    std::string_view Keep(std::string text);
    const FlatValue* Find(std::string_view key) const;
    std::size_t Size() const { return fields_.size(); }

  private:
    bool ScanString(std::string_view line, std::size_t& at, std::string_view& out);
    static bool ScanCount(std::string_view line, std::size_t& at, std::uint64_t& out);

    std::vector<std::pair<std::string_view, FlatValue>> fields_;
    std::deque<std::string> kept_;
};

}  // namespace kyr
