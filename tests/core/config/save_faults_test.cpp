// A save that cannot be done must say so and must leave the old file exactly
// as it was, with no temporary file left beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "config/ini_file.h"
#include "config/service_table.h"
#include "test_files.h"

namespace kyr {
namespace {

namespace fs = std::filesystem;
using test::EntryNames;
using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

constexpr std::string_view kOldBytes = "[Service_1]\r\nService_Name=Old\r\n";

struct WriteOperation {
    std::string name;
    std::function<WriteResult(const fs::path&)> run;
};

// Every way the console writes the settings file.
std::vector<WriteOperation> WriteOperations() {
    return {
        {"ReplaceFileAtomically",
         [](const fs::path& path) { return ReplaceFileAtomically(path, "new bytes\r\n"); }},
        {"SaveServices", [](const fs::path& path) { return SaveServices(path, ServiceTable{}); }},
    };
}

void ExpectFailureWithReason(const WriteResult& result) {
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
}

// Root and Windows (where a folder's read-only flag does not stop new files)
// write despite the permission bits; the probe tells whether they hold here.
bool CanCreateFileIn(const fs::path& folder) {
    const auto probe = folder / "probe";
    const bool created = static_cast<bool>(std::ofstream(probe));
    std::error_code ignored;
    fs::remove(probe, ignored);
    return created;
}

bool CanOpenForWriting(const fs::path& file) {
    return static_cast<bool>(std::ofstream(file, std::ios::in | std::ios::out | std::ios::binary));
}

TEST(SaveFaults, PathTakenByAFolderFailsAndKeepsTheFolder) {
    for (const auto& operation : WriteOperations()) {
        SCOPED_TRACE(operation.name);
        ScratchFolder folder;
        const auto path = folder / "TestApp.ini";
        fs::create_directory(path);
        WriteBytes(path / "inside.txt", kOldBytes);

        const auto result = operation.run(path);

        ExpectFailureWithReason(result);
        EXPECT_EQ(result.error, std::make_error_code(std::errc::is_a_directory).message());
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_EQ(ReadBytes(path / "inside.txt"), kOldBytes);
        EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"TestApp.ini"});
    }
}

TEST(SaveFaults, ParentThatIsAFileFailsAndKeepsTheFile) {
    for (const auto& operation : WriteOperations()) {
        SCOPED_TRACE(operation.name);
        ScratchFolder folder;
        const auto plain = folder / "plain.txt";
        WriteBytes(plain, kOldBytes);

        ExpectFailureWithReason(operation.run(plain / "TestApp.ini"));
        EXPECT_EQ(ReadBytes(plain), kOldBytes);
        EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"plain.txt"});
    }
}

TEST(SaveFaults, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    for (const auto& operation : WriteOperations()) {
        SCOPED_TRACE(operation.name);
        ScratchFolder scratch;
        const auto folder = scratch / "settings";
        fs::create_directory(folder);
        const auto path = folder / "TestApp.ini";
        WriteBytes(path, kOldBytes);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        if (CanCreateFileIn(folder)) {
            GTEST_SKIP() << "this account creates files in a read-only folder (root, or a "
                            "system without folder permission bits); the folder and parent "
                            "faults above cover the failure path";
        }

        ExpectFailureWithReason(operation.run(path));
        EXPECT_EQ(ReadBytes(path), kOldBytes);
        EXPECT_EQ(EntryNames(folder), std::vector<std::string>{"TestApp.ini"});
    }
}

TEST(SaveFaults, ReadOnlyFileFailsAndKeepsTheOldFile) {
    for (const auto& operation : WriteOperations()) {
        SCOPED_TRACE(operation.name);
        ScratchFolder folder;
        const auto path = folder / "TestApp.ini";
        WriteBytes(path, kOldBytes);
        fs::permissions(path, fs::perms::owner_read);
        if (CanOpenForWriting(path)) {
            GTEST_SKIP() << "this account writes read-only files (root); the folder and "
                            "parent faults above cover the failure path";
        }

        ExpectFailureWithReason(operation.run(path));
        EXPECT_EQ(ReadBytes(path), kOldBytes);
        EXPECT_EQ(EntryNames(folder.Path()), std::vector<std::string>{"TestApp.ini"});
    }
}

}  // namespace
}  // namespace kyr
