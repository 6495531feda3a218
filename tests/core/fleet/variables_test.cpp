#include "fleet/variables.h"

#include <gtest/gtest.h>

#include "fleet/data_rows.h"

namespace kyr {
namespace {

TEST(Variables, ReplacedAsIsOrXmlSafe) {
    const Variables vars = {{"SID", "42"}, {"NAME", "a<b & \"c\" 'd'"}};
    struct Case {
        const char* text;
        VariableUse use;
        const char* expected;
    };
    const Case cases[] = {
        {"id=${SID}", VariableUse::AsIs, "id=42"},
        {"${SID}${SID}", VariableUse::AsIs, "4242"},
        {"<n>${NAME}</n>", VariableUse::XmlText, "<n>a&lt;b &amp; &quot;c&quot; &apos;d&apos;</n>"},
        {"${NAME}", VariableUse::AsIs, "a<b & \"c\" 'd'"},
        {"cost $5 and $${SID}", VariableUse::AsIs, "cost $5 and ${SID}"},
        {"${not a name} ${", VariableUse::AsIs, "${not a name} ${"},
    };
    for (const Case& c : cases) {
        const Expanded e = ExpandVariables(c.text, vars, c.use);
        EXPECT_FALSE(e.error) << c.text;
        EXPECT_EQ(e.text, c.expected) << c.text;
    }
    const Expanded unknown = ExpandVariables("x ${SERVCE} y", vars, VariableUse::AsIs);
    ASSERT_TRUE(unknown.error);
    EXPECT_EQ(*unknown.error, "unknown variable ${SERVCE}");
}

TEST(Variables, DeviceLinesEndInNameValueWords) {
    struct Case {
        const char* line;
        const char* rest;
        Variables variables;
        const char* error;
    };
    const Case cases[] = {
        {"V 3.3 Build 9 SRC=3 DST=8", "V 3.3 Build 9", {{"SRC", "3"}, {"DST", "8"}}, ""},
        {"ROOM=studio-b", "", {{"ROOM", "studio-b"}}, ""},
        {"V 5.0", "V 5.0", {}, ""},
        {"EMPTY=", "", {{"EMPTY", ""}}, ""},
        {"1X=3", "", {}, "'1X=3' is not NAME=VALUE with a variable name"},
        {"A=1 A=2", "", {}, "the variable A is given twice"},
    };
    for (const Case& c : cases) {
        std::string_view rest = c.line;
        Variables variables;
        const auto error = TakeLineVariables(rest, variables);
        EXPECT_EQ(error.value_or(""), c.error) << c.line;
        if (!error) {
            EXPECT_EQ(rest, c.rest) << c.line;
            EXPECT_EQ(variables, c.variables) << c.line;
        }
    }
}

TEST(DataRows, CsvWithQuotesCommasAndLineBreaks) {
    const DataRows data = ParseDataRows(
        "SRC,DST,NOTE\r\n"
        "1,8,plain\r\n"
        "2,7,\"with, comma and \"\"quotes\"\"\"\r\n"
        "\n"
        "3,6,\"two\nlines\"\n");
    ASSERT_FALSE(data.error) << *data.error;
    ASSERT_EQ(data.rows.size(), 3u);
    EXPECT_EQ(data.rows[0].at("DST"), "8");
    EXPECT_EQ(data.rows[1].at("NOTE"), "with, comma and \"quotes\"");
    EXPECT_EQ(data.rows[2].at("NOTE"), "two\nlines");
    EXPECT_EQ(data.rows[2].at("SRC"), "3");
}

TEST(DataRows, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"", "line 1: no header row of variable names"},
        {"A,B C\n1,2\n", "line 1: 'B C' is not a variable name (letters, digits, _)"},
        {"A,B\n1,2\n3\n", "line 3: 1 fields, the header has 2"},
        {"A\n\"open\n", "line 2: a quoted field is not closed"},
    };
    for (const Case& c : cases) {
        const DataRows data = ParseDataRows(c.text);
        ASSERT_TRUE(data.error) << c.text;
        EXPECT_EQ(*data.error, c.error);
        EXPECT_TRUE(data.rows.empty());
    }
}

}  // namespace
}  // namespace kyr
