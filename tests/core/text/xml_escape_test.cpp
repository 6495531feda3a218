#include "text/xml_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace kyr {
namespace {

TEST(EscapeXmlAttribute, OrdinaryValuesAreUnchanged) {
    EXPECT_EQ(EscapeXmlAttribute(""), "");
    EXPECT_EQ(EscapeXmlAttribute("Admin"), "Admin");
    EXPECT_EQ(EscapeXmlAttribute("1/1_1551 x"), "1/1_1551 x");
    EXPECT_EQ(EscapeXmlAttribute("it's; =\t\xC3\xA9"), "it's; =\t\xC3\xA9");
}

TEST(EscapeXmlAttribute, FourCharactersAreReplaced) {
    EXPECT_EQ(EscapeXmlAttribute("&"), "&amp;");
    EXPECT_EQ(EscapeXmlAttribute("<"), "&lt;");
    EXPECT_EQ(EscapeXmlAttribute(">"), "&gt;");
    EXPECT_EQ(EscapeXmlAttribute("\""), "&quot;");
    EXPECT_EQ(EscapeXmlAttribute("a&b<c>\"d\""), "a&amp;b&lt;c&gt;&quot;d&quot;");
    EXPECT_EQ(EscapeXmlAttribute("&amp;"), "&amp;amp;");
}

TEST(EscapeXmlAttribute, NulIsKept) {
    const std::string in("a\0b", 3);
    EXPECT_EQ(EscapeXmlAttribute(in), in);
}

}  // namespace
}  // namespace kyr
