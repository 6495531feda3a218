#include <gtest/gtest.h>

#include <string>

#include "text/xml_chars.h"

namespace kyr {
namespace {

TEST(XmlCanCarry, EveryControlCharacterButTabLineFeedAndReturnIsRefused) {
    for (int code = 0; code < 0x20; ++code) {
        const std::string text = std::string("a") + static_cast<char>(code) + "b";
        const bool carried = code == '\t' || code == '\n' || code == '\r';
        EXPECT_EQ(XmlCanCarry(text), carried) << "U+" << std::hex << code;
    }
}

TEST(XmlCanCarry, TheTwoNonCharactersAreRefusedTheirNeighboursNot) {
    struct Case {
        std::string text;
        bool carried;
    };
    const Case cases[] = {
        {"x\xEF\xBF\xBEx", false},         // U+FFFE
        {"x\xEF\xBF\xBF", false},          // U+FFFF at the end
        {"\xEF\xBF\xBD", true},            // U+FFFD, the replacement character
        {"\xEF\xBE\xBF", true},            // U+FFBF
        {"\xEF\xBF", true},                // cut short: no character of the two
        {"\x7F \xC2\x85 \xC2\x9F", true},  // DEL and C1 controls are XML 1.0 characters
        {"caf\xC3\xA9 \xF0\x9F\x8E\xAC", true},
        {"", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlCanCarry(c.text), c.carried) << testing::PrintToString(c.text);
    }
}

}  // namespace
}  // namespace kyr
