#include "text/xml_bounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

std::string WithAttributes(std::size_t n) {
    std::string tag = "<response id=\"G1\"";
    for (std::size_t i = 1; i < n; ++i) {
        tag += " a" + std::to_string(i) + "=\"x\"";
    }
    return tag + "/>";
}

std::string Nested(std::size_t depth) {
    std::string open;
    std::string close;
    for (std::size_t i = 0; i < depth; ++i) {
        open += "<e>";
        close += "</e>";
    }
    return open + close;
}

std::string Siblings(std::size_t n) {
    std::string body = "<r>";
    for (std::size_t i = 1; i < n; ++i) {
        body += "<e a='1'/>";
    }
    return body + "</r>";
}

struct Case {
    const char* name;
    std::string body;
    std::string beyond;  // empty: within the limits
};

TEST(XmlBounds, SaysWhichLimitABodyGoesBeyond) {
    const std::vector<Case> cases = {
        {"a login answer",
         "<?xml version=\"1.0\"?><response id=\"G1000\" status=\"ok\">"
         "<session sid=\"1-5\" manager-id=\"M-1\" /></response>",
         ""},
        {"64 attributes", WithAttributes(64), ""},
        {"65 attributes", WithAttributes(65), "more than 64 attributes in one element"},
        {"100,000 attributes", WithAttributes(100000), "more than 64 attributes in one element"},
        {"'=' inside values is no attribute", "<r a=\"=====\" b='= = = ='/>", ""},
        {"'=' in a comment is none either", "<r><!-- " + std::string(200, '=') + " --></r>", ""},
        {"64 levels", Nested(64), ""},
        {"65 levels", Nested(65), "elements nested deeper than 64"},
        {"empty tags do not nest", "<r>" + std::string(100, ' ') + Siblings(100) + "</r>", ""},
        {"4096 elements", Siblings(4096), ""},
        {"4097 elements", Siblings(4097), "more than 4096 elements"},
        {"a name of 1024 bytes", "<" + std::string(1024, 'n') + "/>", ""},
        {"an element name of 1025 bytes", "<" + std::string(1025, 'n') + "/>",
         "a name longer than 1024 bytes"},
        {"an attribute name of 1025 bytes", "<r " + std::string(1025, 'n') + "='1'/>",
         "a name longer than 1024 bytes"},
        {"a long value is no name", "<r a='" + std::string(5000, 'v') + "'/>", ""},
        {"a document type", "<!DOCTYPE r [<!ATTLIST r a CDATA 'x'>]><r/>",
         "a document type declaration is not accepted"},
    };
    for (const Case& c : cases) {
        const auto beyond = XmlBeyondLimits(c.body);
        EXPECT_EQ(beyond.value_or(""), c.beyond) << c.name;
    }
}

}  // namespace
}  // namespace kyr
