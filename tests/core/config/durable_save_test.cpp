// A save survives a power cut: the new bytes are on disk before they get the
// file's name, and the name is on disk once the save says it is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "config/ini_file.h"
#include "test_files.h"

namespace kyr {
namespace {

namespace fs = std::filesystem;
using test::EntryNames;
using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

constexpr std::string_view kOldBytes = "[Service_1]\r\nService_Name=Old\r\n";
constexpr std::string_view kNewBytes = "[Service_1]\r\nService_Name=New\r\n";

// What the folder held when each sync was asked for.
struct SyncRecord {
    std::string step;
    std::vector<std::string> entries;
    std::string targetBytes;
    std::string syncedBytes;  // the new file, while it is being synced
};

// The bytes of the one file in the folder other than `name`.
std::string OtherFileBytes(const ScratchFolder& folder, const std::string& name) {
    for (const auto& entry : EntryNames(folder.Path())) {
        if (entry != name) {
            return ReadBytes(folder / entry);
        }
    }
    return {};
}

TEST(DurableSave, SyncsTheWholeNewFileBeforeTheRenameAndTheFolderAfter) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    WriteBytes(path, kOldBytes);
    std::vector<SyncRecord> records;
    DurableSteps steps;
    steps.syncFile = [&](int descriptor) {
        records.push_back({"file", EntryNames(folder.Path()), ReadBytes(path),
                           OtherFileBytes(folder, "TestApp.ini")});
        return SyncFileToDisk(descriptor);
    };
    steps.syncFolder = [&](const fs::path& synced) {
        EXPECT_EQ(fs::canonical(synced), fs::canonical(folder.Path()));
        records.push_back({"folder", EntryNames(folder.Path()), ReadBytes(path), {}});
        return SyncFolderToDisk(synced);
    };

    ASSERT_TRUE(ReplaceFileAtomically(path, kNewBytes, steps).ok);

    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].step, "file");
    EXPECT_EQ(records[0].targetBytes, kOldBytes);  // not renamed yet
    EXPECT_EQ(records[0].syncedBytes, kNewBytes);  // and complete
    EXPECT_EQ(records[0].entries.size(), 2U);
    EXPECT_EQ(records[1].step, "folder");
    EXPECT_EQ(records[1].targetBytes, kNewBytes);
    EXPECT_EQ(records[1].entries, std::vector<std::string>{"TestApp.ini"});
}

TEST(DurableSave, AFileThatCannotBeSyncedFailsAndKeepsTheOldFile) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    WriteBytes(path, kOldBytes);
    DurableSteps steps;
    steps.syncFile = [](int) { return std::error_code(EIO, std::generic_category()); };
    bool folderSynced = false;
    steps.syncFolder = [&](const fs::path&) {
        folderSynced = true;
        return std::error_code{};
    };

    const auto result = ReplaceFileAtomically(path, kNewBytes, steps);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, std::error_code(EIO, std::generic_category()).message());
    EXPECT_EQ(ReadBytes(path), kOldBytes);
    EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"TestApp.ini"});
    EXPECT_FALSE(folderSynced);
}

TEST(DurableSave, AFolderThatCannotBeSyncedStillHasTheNewFile) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    WriteBytes(path, kOldBytes);
    DurableSteps steps;
    steps.syncFolder = [](const fs::path&) {
        return std::error_code(EINVAL, std::generic_category());
    };
    EXPECT_TRUE(ReplaceFileAtomically(path, kNewBytes, steps).ok);
    EXPECT_EQ(ReadBytes(path), kNewBytes);
}

// Only the files an interrupted save of this very file leaves go.
TEST(RemoveLeftoverTemporaries, RemovesTheSavesOwnTemporaryFilesOnly) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    WriteBytes(path, kOldBytes);
    const std::vector<std::string> leftovers = {"TestApp.ini.1.tmp",
                                                "TestApp.ini.18446744073709551615.tmp"};
    const std::vector<std::string> others = {
        "Other.ini.123.tmp",   "TestApp.ini.tmp",         "TestApp.ini.12a.tmp", "TestApp.ini..tmp",
        "TestApp.ini.123.TMP", "TestApp.ini.123.tmp.bak", "xTestApp.ini.123.tmp"};
    for (const auto& name : leftovers) {
        WriteBytes(folder / name, "half a file");
    }
    for (const auto& name : others) {
        WriteBytes(folder / name, "someone else's");
    }
    fs::create_directory(folder / "TestApp.ini.77.tmp");

    EXPECT_EQ(RemoveLeftoverTemporaries(path), leftovers.size());

    std::vector<std::string> expected = others;
    expected.push_back("TestApp.ini");
    expected.push_back("TestApp.ini.77.tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(EntryNames(folder.Path()), expected);
    EXPECT_EQ(ReadBytes(path), kOldBytes);
}

TEST(RemoveLeftoverTemporaries, AMissingFolderRemovesNothing) {
    ScratchFolder folder;
    EXPECT_EQ(RemoveLeftoverTemporaries(folder / "absent" / "TestApp.ini"), 0U);
}

}  // namespace
}  // namespace kyr
