#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace kyr {
namespace {

struct Utf8Case {
    std::string bytes;
    bool valid;
};

const Utf8Case kUtf8Cases[] = {
    {"", true},
    {"Service_1=1/2i", true},
    {"Caf\xC3\xA9", true},                // two-byte letter
    {"\xE2\x82\xAC", true},               // euro sign, three bytes
    {"\xF0\x9F\x93\xBA", true},           // television, four bytes
    {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF, the last code point
    {"Caf\xE9", false},                   // Latin-1 e acute
    {"\x80", false},                      // stray continuation byte
    {"\xC3", false},                      // cut off at the end
    {"\xE2\x82", false},                  // three-byte form cut off
    {"\xC3(", false},                     // continuation missing
    {"\xC0\x80", false},                  // overlong NUL
    {"\xE0\x80\xAF", false},              // overlong '/'
    {"\xF0\x80\x80\xAF", false},          // overlong four-byte form
    {"\xED\xA0\x80", false},              // surrogate
    {"\xF4\x90\x80\x80", false},          // above U+10FFFF
    {"\xF5\x80\x80\x80", false},          // lead byte never used
    {"\xE2\x82\xAC\xE2\x28\xA1", false},  // good, then bad
};

TEST(IsValidUtf8, AcceptsWellFormedTextOnly) {
    for (const auto& [bytes, valid] : kUtf8Cases) {
        EXPECT_EQ(IsValidUtf8(bytes), valid) << testing::PrintToString(bytes);
    }
}

TEST(Latin1ToUtf8, TakesEachByteAsItsOwnCharacter) {
    EXPECT_EQ(Latin1ToUtf8("Caf\xE9 \xC0 la carte"), "Caf\xC3\xA9 \xC3\x80 la carte");
    EXPECT_EQ(Latin1ToUtf8("\x7F\x80\xFF"), "\x7F\xC2\x80\xC3\xBF");
    EXPECT_EQ(Latin1ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace kyr
