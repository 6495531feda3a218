#include "text/visible_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "text/text_encoding.h"

namespace kyr {
namespace {

using namespace std::string_literals;

struct VisibleCase {
    const char* what;
    std::string bytes;
    std::string oneLine;  // VisibleBytes
    std::string lines;    // VisibleText
};

const VisibleCase kCases[] = {
    {"plain text", "<login user=\"Admin\"/>", "<login user=\"Admin\"/>", "<login user=\"Admin\"/>"},
    {"line ends", "a\r\nb\nc", "a\\r\\nb\\nc", "a\r\nb\nc"},
    {"a CR alone", "a\rb", "a\\rb", "a\\rb"},
    {"a CR at the very end", "a\r", "a\\r", "a\\r"},
    {"tab", "a\tb", "a\\tb", "a\tb"},
    {"backslash", "C:\\x41", "C:\\\\x41", "C:\\\\x41"},
    {"NUL and other controls", "a\0b\x1b\x7f"s, "a\\x00b\\x1b\\x7f", "a\\x00b\\x1b\\x7f"},
    {"Latin-1 bytes", "Caf\xE9 \xFF", "Caf\\xe9 \\xff", "Caf\\xe9 \\xff"},
    {"valid UTF-8 kept", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBA",
     "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBA", "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xBA"},
    {"C1 control", "a\xC2\x85z", "a\\xc2\\x85z", "a\\xc2\\x85z"},
    {"non-characters", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD",
     "\\xef\\xbf\\xbe\\xef\\xbf\\xbf\xEF\xBF\xBD", "\\xef\\xbf\\xbe\\xef\\xbf\\xbf\xEF\xBF\xBD"},
    {"NBSP is text, not C1", "a\xC2\xA0z", "a\xC2\xA0z", "a\xC2\xA0z"},
    {"cut sequence then text", "\xE2\x82(ok)", "\\xe2\\x82(ok)", "\\xe2\\x82(ok)"},
    {"overlong NUL", "\xC0\x80", "\\xc0\\x80", "\\xc0\\x80"},
    {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
    {"empty", "", "", ""},
};

TEST(VisibleBytesTest, EveryCaseShowsAsWritten) {
    for (const VisibleCase& c : kCases) {
        EXPECT_EQ(VisibleBytes(c.bytes), c.oneLine) << c.what;
        EXPECT_EQ(VisibleText(c.bytes), c.lines) << c.what;
    }
}

// Whatever the bytes, what comes out is valid UTF-8 with no NUL, and the
// one-line form has no line break at all.
TEST(VisibleBytesTest, EveryByteValueGivesCleanText) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
        all += static_cast<char>(255 - i);
    }
    for (const std::string& out : {VisibleBytes(all), VisibleText(all)}) {
        EXPECT_TRUE(IsValidUtf8(out));
        EXPECT_EQ(out.find('\0'), std::string::npos);
    }
    EXPECT_EQ(VisibleBytes(all).find_first_of("\r\n\t"), std::string::npos);
}

}  // namespace
}  // namespace kyr
