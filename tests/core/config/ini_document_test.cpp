#include "config/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kyr {
namespace {

TEST(IniDocument, KeepsEveryByteOfValidTextThroughParseAndSerialize) {
    const std::string files[] = {
        "",
        "no line end",
        "[S]\nk=v\n",
        "[S]\r\nk=v\r\n",
        "[S]\r\nk=v\nmixed\r\nlast",
        "lone\rCR\r\r\n",
        "\xEF\xBB\xBF[S]\r\nk=v\r\n",
        "; comment\n\n  [ S ]  \n  k  =  v  \n\n",
    };
    for (const auto& file : files) {
        EXPECT_EQ(IniDocument::Parse(file).Serialize(), file) << testing::PrintToString(file);
    }
}

TEST(IniDocument, TakesTextThatIsNotUtf8AsLatin1) {
    const auto document = IniDocument::Parse("[S]\r\nk=Caf\xE9\r\n");
    EXPECT_EQ(document.Get("S", "k"), "Caf\xC3\xA9");
    EXPECT_EQ(document.Serialize(), "[S]\r\nk=Caf\xC3\xA9\r\n");
}

struct GetCase {
    std::string file;
    std::string section;
    std::string key;
    std::optional<std::string> value;
};

const GetCase kGetCases[] = {
    {"[S]\nk=v\n", "s", "K", "v"},
    {"[ S ]\nk=v", "S", "k", "v"},
    {"[S] ; remark\nk=v", "S", "k", "v"},
    {"[S]\n \tk \t=\t v v \t\n", "S", "k", "v v"},
    {"[S]\nk=a=b\n", "S", "k", "a=b"},
    {"[S]\nk=\n", "S", "k", ""},
    {"[S]\nk\n", "S", "k", std::nullopt},
    {"[S]\n;k=v\n#k=w\n", "S", "k", std::nullopt},
    {"k=v\n[S]\n", "S", "k", std::nullopt},
    {"[T]\nk=v\n[S]\n", "S", "k", std::nullopt},
    {"[Service_10]\nk=v\n", "Service_1", "k", std::nullopt},
    {"[S]\nkey=v\n", "S", "k", std::nullopt},
    {"[S]\nk=1\nk=2\n[S]\nk=3\nj=4\n", "S", "k", "1"},
    {"[S]\nk=1\n[S]\nj=4\n", "S", "j", std::nullopt},
    {"\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},
    {"[S]\r\nk=v\r\n", "S", "k", "v"},
    {"[S]\nk=v\r\r\n", "S", "k", "v\r"},
};

TEST(IniDocument, GetsTheFirstMatchingKeyOfTheFirstMatchingSection) {
    for (const auto& [file, section, key, value] : kGetCases) {
        EXPECT_EQ(IniDocument::Parse(file).Get(section, key), value)
            << testing::PrintToString(file) << " [" << section << "] " << key;
    }
}

struct SetCase {
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};

const SetCase kSetCases[] = {
    // A new file uses CRLF.
    {"", "S", "k", "v", "[S]\r\nk=v\r\n"},
    // In place, keeping the line's own end and the rest of the file.
    {"[S]\nk=old\n", "S", "k", "new", "[S]\nk=new\n"},
    {"[S]\nk=old\r\nj=1\nl=2\n", "S", "k", "new", "[S]\nk=new\r\nj=1\nl=2\n"},
    {"[S]\r\n  K = old\r\nj=1", "S", "k", "new", "[S]\r\nk=new\r\nj=1"},
    {"[service_1]\nK=1\n", "Service_1", "K", "2", "[service_1]\nK=2\n"},
    {"[S]\nk=1\n[S]\nk=2\n", "S", "k", "9", "[S]\nk=9\n[S]\nk=2\n"},
    // A new key goes after the section's last key, before its trailing blank
    // lines and comments.
    {"[S]\nj=1\n\n; c\n[T]\n", "S", "k", "v", "[S]\nj=1\nk=v\n\n; c\n[T]\n"},
    {"[S]\n\n[T]\n", "S", "k", "v", "[S]\nk=v\n\n[T]\n"},
    {"[S]\r\nj=1", "S", "k", "v", "[S]\r\nj=1\r\nk=v\r\n"},
    // A new section goes at the end, with the file's dominant line end.
    {"[A]\r\nx=1", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
    {"a\nb\n\r\n[A]\n", "B", "k", "v", "a\nb\n\r\n[A]\n[B]\nk=v\n"},
    {"a\r\nb\n", "B", "k", "v", "a\r\nb\n[B]\r\nk=v\r\n"},
    // Line breaks in a value become spaces.
    {"[S]\n", "S", "k", "a\r\nb\rc\n", "[S]\nk=a  b c \n"},
    {"[S]\nk=1\n", "S", "k", "", "[S]\nk=\n"},
};

TEST(IniDocument, SetChangesOneLineAndKeepsTheRest) {
    for (const auto& [before, section, key, value, after] : kSetCases) {
        auto document = IniDocument::Parse(before);
        document.Set(section, key, value);
        EXPECT_EQ(document.Serialize(), after) << testing::PrintToString(before);
    }
}

}  // namespace
}  // namespace kyr
