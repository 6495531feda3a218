#include "config/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_files.h"

namespace kyr {
namespace {

namespace fs = std::filesystem;
using test::EntryNames;
using test::FixtureBytes;
using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

struct ReadCase {
    std::string fixture;  // empty: no file at all
    std::string section;
    std::string key;
    std::optional<std::string> expected;
};

std::string ThreeHundredCharacters() {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += static_cast<char>('0' + i % 10);
    }
    return text;
}

std::vector<ReadCase> ReadCases() {
    return {
        {"", "Service_1", "Service_Name", std::nullopt},
        {"only_some_keys.ini", "Service_1", "Service_Name", std::nullopt},
        {"only_some_keys.ini", "Service_2", "Service_Name", std::nullopt},
        {"only_some_keys.ini", "Service_2", "Input_Mux_ID", "0101"},
        {"empty_service_name.ini", "Service_1", "Service_Name", ""},
        // Blanks at both ends of a value go, those inside it stay.
        {"spaces_and_tabs_in_values.ini", "Service_1", "Service_Name", "Sport\tHD"},
        {"spaces_and_tabs_in_values.ini", "Service_1", "Input_Mux_ID", "00 0C"},
        {"tab_at_both_ends_of_a_value.ini", "Service_1", "Input_Mux_ID", "77"},
        {"tab_at_both_ends_of_a_value.ini", "Service_1", "Service_Name", "News\t24"},
        {"long_value_300_chars.ini", "Service_6", "Service_Name", ThreeHundredCharacters()},
    };
}

// A file that is not there yet loads as an empty document; one that is gives
// each stored value whole.
TEST(LoadIniDocument, GivesTheStoredValueWholeOrNothing) {
    ScratchFolder folder;
    for (const auto& [fixture, section, key, expected] : ReadCases()) {
        const auto path = folder / (fixture.empty() ? "missing.ini" : fixture);
        if (!fixture.empty()) {
            WriteBytes(path, FixtureBytes(fixture));
        }
        const auto loaded = LoadIniDocument(path);
        ASSERT_TRUE(loaded.ok) << fixture;
        EXPECT_EQ(loaded.document.Get(section, key), expected)
            << fixture << " [" << section << "] " << key;
    }
}

TEST(ReplaceFileAtomically, ReplacesTheWholeFileAndLeavesNothingElse) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    WriteBytes(path, "a much longer old content that must not shine through\r\n");
    const auto result = ReplaceFileAtomically(path, "new\n");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(ReadBytes(path), "new\n");
    EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"TestApp.ini"});
}

}  // namespace
}  // namespace kyr
