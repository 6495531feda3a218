#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/service_table.h"
#include "test_files.h"

namespace kyr {
namespace {

namespace fs = std::filesystem;
using test::EntryNames;
using test::FixtureBytes;
using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

// A table where every field of every service differs from the defaults.
ServiceTable DistinctTable() {
    ServiceTable table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        table[i] = {"Name " + n, n + "/1i",  "0A0" + n, "20" + n,  n + "/1o", "0B0" + n,
                    "3" + n,     i % 2 == 0, n + "/9i", "0C0" + n, "40" + n};
    }
    return table;
}

TEST(SaveServices, AFreshSaveWritesAllEightSectionsInKeyOrder) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    ASSERT_TRUE(SaveServices(path, LoadServices(path)).ok);
    EXPECT_EQ(ReadBytes(path), FixtureBytes("fresh_save.expected.ini"));
    EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"TestApp.ini"});
}

TEST(SaveServices, KeepsOtherSectionsKeysCommentsAndLineEnds) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    WriteBytes(path, FixtureBytes("extra_sections_comments_lf_endings.ini"));
    auto table = LoadServices(path);
    ASSERT_EQ(table[0].ServiceName, "Studio");
    ASSERT_EQ(table[0].InputLineId, "1/1i");
    table[0].ServiceName = "Studio A";

    ASSERT_TRUE(SaveServices(path, table).ok);
    EXPECT_EQ(ReadBytes(path), FixtureBytes("extra_sections_comments_lf_endings.expected.ini"));
}

// One save leaves the file as the 88 single-key changes of the same table
// would, made in the console's key order.
TEST(SaveServices, EqualsEightyEightSingleKeyChanges) {
    ScratchFolder folder;
    const auto saved = folder / "saved.ini";
    WriteBytes(saved, FixtureBytes("extra_sections_comments_lf_endings.ini"));
    auto changed = IniDocument::Parse(FixtureBytes("extra_sections_comments_lf_endings.ini"));
    const auto table = DistinctTable();

    ASSERT_TRUE(SaveServices(saved, table).ok);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& s = table[i];
        const std::string section = "Service_" + std::to_string(i + 1);
        const std::pair<const char*, std::string> keys[] = {
            {"Service_Name", s.ServiceName},
            {"Input_Line_ID", s.InputLineId},
            {"Input_Mux_ID", s.InputMuxId},
            {"Input_Pgm_ID", s.InputPgmId},
            {"Output_Line_ID", s.OutputLineId},
            {"Output_Mux_ID", s.OutputMuxId},
            {"Output_Pgm_ID", s.OutputPgmId},
            {"Mirror_Enable", s.MirrorEnable ? "1" : "0"},
            {"Mirror_Input_Line_ID", s.MirrorInputLineId},
            {"Mirror_Input_Mux_ID", s.MirrorInputMuxId},
            {"Mirror_Input_Pgm_ID", s.MirrorInputPgmId},
        };
        for (const auto& [key, value] : keys) {
            changed.Set(section, key, value);
        }
    }
    EXPECT_EQ(ReadBytes(saved), changed.Serialize());
}

TEST(SaveServices, WhatIsSavedLoadsBackTheSame) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    auto table = DistinctTable();
    table[1].ServiceName = "R\xC3\xA9gie \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC";  // UTF-8 name
    table[2].InputLineId = "0123456789";
    for (int i = 0; i < 29; ++i) {
        table[2].InputLineId += "0123456789";
    }

    ASSERT_TRUE(SaveServices(path, table).ok);
    const auto loaded = LoadServices(path);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(loaded[i].ServiceName, table[i].ServiceName);
        EXPECT_EQ(loaded[i].InputLineId, table[i].InputLineId);
        EXPECT_EQ(loaded[i].MirrorInputPgmId, table[i].MirrorInputPgmId);
        EXPECT_EQ(loaded[i].MirrorEnable, table[i].MirrorEnable);
    }
    const auto bytes = ReadBytes(path);
    EXPECT_NE(bytes.find("Service_Name=R\xC3\xA9gie \xE2\x80\x94 \xE6\x9D\xB1\xE4\xBA\xAC\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("[Service_1]\r\nService_Name=Name 1"), std::string::npos);
    EXPECT_NE(bytes.find("Output_Pgm_ID=31\r\nMirror_Enable=1\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("Output_Pgm_ID=32\r\nMirror_Enable=0\r\n"), std::string::npos);
}

TEST(SaveServices, LineBreaksInAValueAreSavedAsSpaces) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    ServiceTable table = LoadServices(path);
    table[0].ServiceName = "\r\nTwo\r\nLines\n";

    ASSERT_TRUE(SaveServices(path, table).ok);
    EXPECT_NE(ReadBytes(path).find("[Service_1]\r\nService_Name=  Two  Lines \r\nInput_Line_ID="),
              std::string::npos);
    EXPECT_EQ(LoadServices(path)[0].ServiceName, "Two  Lines");
}

TEST(SaveServices, AnOldLatin1FileIsSavedAsUtf8) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    WriteBytes(path, FixtureBytes("latin1_service_name.ini"));

    ASSERT_TRUE(SaveServices(path, LoadServices(path)).ok);
    EXPECT_EQ(
        ReadBytes(path).rfind("[Service_1]\r\nService_Name=Caf\xC3\xA9 \xC3\x80 la carte\r\n", 0),
        0U);
    EXPECT_EQ(LoadServices(path)[0].ServiceName, "Caf\xC3\xA9 \xC3\x80 la carte");
}

// Blanks at the two ends of a value are read alike: a value saved with a tab
// or a space at either end loads back without it, and loads the same again
// after the next save.
TEST(SaveServices, BlanksAtBothEndsOfAValueRoundTripAlike) {
    struct Case {
        std::string stored;
        std::string loaded;
    };
    const std::vector<Case> cases = {
        {"\t77\t", "77"},     {" 77 ", "77"},   {"\t 77 \t", "77"},
        {"77\t\t", "77"},     {"\t\t77", "77"}, {"7\t7", "7\t7"},
        {" \t7 7\t ", "7 7"}, {"\t", ""},       {"77", "77"},
    };
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    for (const auto& [stored, loaded] : cases) {
        auto table = LoadServices(path);
        table[2].InputMuxId = stored;
        table[2].ServiceName = stored;
        ASSERT_TRUE(SaveServices(path, table).ok);
        const auto first = LoadServices(path);
        EXPECT_EQ(first[2].InputMuxId, loaded) << testing::PrintToString(stored);
        EXPECT_EQ(first[2].ServiceName, loaded) << testing::PrintToString(stored);
        ASSERT_TRUE(SaveServices(path, first).ok);
        EXPECT_EQ(LoadServices(path)[2].InputMuxId, loaded) << testing::PrintToString(stored);
    }
}

TEST(SaveServices, AFileWithTabsAtBothEndsOfValuesLoadsTheSameAfterASave) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    WriteBytes(path, FixtureBytes("tab_at_both_ends_of_a_value.ini"));
    const auto before = LoadServices(path);
    EXPECT_EQ(before[0].ServiceName, "News\t24");
    EXPECT_EQ(before[0].InputMuxId, "77");
    EXPECT_EQ(before[0].OutputPgmId, "5");
    ASSERT_TRUE(SaveServices(path, before).ok);
    EXPECT_NE(ReadBytes(path).find("\r\nInput_Mux_ID=77\r\n"), std::string::npos);
    const auto after = LoadServices(path);
    EXPECT_EQ(after[0].ServiceName, before[0].ServiceName);
    EXPECT_EQ(after[0].InputMuxId, before[0].InputMuxId);
    EXPECT_EQ(after[0].OutputPgmId, before[0].OutputPgmId);
}

}  // namespace
}  // namespace kyr
