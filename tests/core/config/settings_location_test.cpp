#include "config/settings_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace kyr {
namespace {

namespace fs = std::filesystem;
using test::EntryNames;
using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

struct ChoiceCase {
    const char* name;
    bool writable;
    const char* xdgConfigHome;
    const char* home;
    const char* expected;
};

constexpr ChoiceCase kChoices[] = {
    {"writable folder keeps the file beside the program", true, "/xdg", "/home/ann",
     "/opt/kyr/bin/TestApp.ini"},
    {"unwritable folder uses XDG_CONFIG_HOME", false, "/xdg", "/home/ann",
     "/xdg/kyr-console/TestApp.ini"},
    {"unset XDG_CONFIG_HOME means ~/.config", false, "", "/home/ann",
     "/home/ann/.config/kyr-console/TestApp.ini"},
    {"relative XDG_CONFIG_HOME is ignored", false, "conf", "/home/ann",
     "/home/ann/.config/kyr-console/TestApp.ini"},
    {"no configuration folder at all", false, "", "", "/opt/kyr/bin/TestApp.ini"},
    {"relative HOME names none either", false, "", "ann", "/opt/kyr/bin/TestApp.ini"},
};

// Root can write /usr/bin, yet a file there would outlive the package.
TEST(ChooseSettingsFile, SystemProgramFoldersAreNeverUsedEvenWhenWritable) {
    for (const char* folder : {"/usr/bin", "/usr/local/bin/", "/bin", "/usr/./sbin"}) {
        const SettingsPlace place{folder, true, "", "/root"};
        EXPECT_EQ(ChooseSettingsFile(place), fs::path("/root/.config/kyr-console/TestApp.ini"))
            << folder;
    }
    const SettingsPlace own{"/usr/bin/kyr", true, "", "/root"};
    EXPECT_EQ(ChooseSettingsFile(own), fs::path("/usr/bin/kyr/TestApp.ini"));
}

TEST(ChooseSettingsFile, FollowsTheFolderAndTheEnvironment) {
    for (const auto& c : kChoices) {
        const SettingsPlace place{"/opt/kyr/bin", c.writable, c.xdgConfigHome, c.home};
        EXPECT_EQ(ChooseSettingsFile(place), fs::path(c.expected)) << c.name;
    }
}

// A program folder the user cannot write, with or without an administrator's
// copy in it, and the user's own home under the same scratch folder.
struct Installed {
    ScratchFolder scratch;
    fs::path program = scratch / "usr-bin";
    fs::path home = scratch / "home";
    fs::path userFile = home / ".config" / "kyr-console" / "TestApp.ini";

    Installed() {
        fs::create_directories(program);
        fs::create_directories(home);
    }
    SettingsPlace Place() const { return {program, false, {}, home}; }
};

TEST(PrepareSettingsFile, SeedsTheUserFileFromTheCopyBesideTheProgram) {
    Installed installed;
    const std::string seed = "[Service_1]\r\nService_Name=Studio A\r\n";
    WriteBytes(installed.program / "TestApp.ini", seed);
    fs::permissions(installed.program / "TestApp.ini",
                    fs::perms::owner_read | fs::perms::group_read);

    EXPECT_EQ(PrepareSettingsFile(installed.Place()), installed.userFile);
    EXPECT_EQ(ReadBytes(installed.userFile), seed);
    EXPECT_TRUE((fs::status(installed.userFile).permissions() & fs::perms::owner_write) !=
                fs::perms::none);
    EXPECT_EQ(ReadBytes(installed.program / "TestApp.ini"), seed);
}

TEST(PrepareSettingsFile, NeverOverwritesTheUsersOwnFile) {
    Installed installed;
    WriteBytes(installed.program / "TestApp.ini", "[Service_1]\r\nService_Name=Seed\r\n");
    fs::create_directories(installed.userFile.parent_path());
    WriteBytes(installed.userFile, "[Service_1]\r\nService_Name=Edited\r\n");

    EXPECT_EQ(PrepareSettingsFile(installed.Place()), installed.userFile);
    EXPECT_EQ(ReadBytes(installed.userFile), "[Service_1]\r\nService_Name=Edited\r\n");
}

TEST(PrepareSettingsFile, WithoutASeedMakesOnlyTheFolder) {
    Installed installed;
    EXPECT_EQ(PrepareSettingsFile(installed.Place()), installed.userFile);
    EXPECT_TRUE(fs::is_directory(installed.userFile.parent_path()));
    EXPECT_TRUE(EntryNames(installed.userFile.parent_path()).empty());
}

TEST(PrepareSettingsFile, WritableFolderTouchesNothingElse) {
    Installed installed;
    SettingsPlace place = installed.Place();
    place.executableFolderWritable = true;
    EXPECT_EQ(PrepareSettingsFile(place), installed.program / "TestApp.ini");
    EXPECT_EQ(EntryNames(installed.home), std::vector<std::string>{});
    EXPECT_EQ(EntryNames(installed.program), std::vector<std::string>{});
}

TEST(PrepareSettingsFile, FallsBackToTheProgramsCopyWhenTheHomeIsReadOnly) {
    Installed installed;
    WriteBytes(installed.program / "TestApp.ini", "[Service_1]\r\n");
    fs::permissions(installed.home, fs::perms::owner_read | fs::perms::owner_exec);
    if (FolderIsWritable(installed.home)) {
        GTEST_SKIP() << "this account writes read-only folders (root); run unprivileged";
    }
    EXPECT_EQ(PrepareSettingsFile(installed.Place()), installed.program / "TestApp.ini");
}

TEST(FolderIsWritable, TellsAWritableFolderFromAReadOnlyOne) {
    ScratchFolder scratch;
    EXPECT_TRUE(FolderIsWritable(scratch.Path()));
    EXPECT_FALSE(FolderIsWritable(scratch / "missing"));
    fs::create_directories(scratch / "read-only");
    fs::permissions(scratch / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes read-only folders; the unprivileged run checks this";
    }
    EXPECT_FALSE(FolderIsWritable(scratch / "read-only"));
}

}  // namespace
}  // namespace kyr
