#include "kyr/run_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kyr {
namespace {

namespace fs = std::filesystem;

// A program folder and a home of its own for each case.
class Folders {
  public:
    Folders() : root_(fs::path(::testing::TempDir()) / ("kyr_run_settings_" + Unique())) {
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "home");
    }
    ~Folders() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path bin() const { return root_ / "bin"; }
    fs::path home() const { return root_ / "home"; }
    static void Touch(const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "[Service_1]\n";
    }

  private:
    static std::string Unique() {
        static int n = 0;
        return std::to_string(++n);
    }
    fs::path root_;
};

SettingsPlace Place(const Folders& f, bool writable) {
    SettingsPlace place;
    place.executableFolder = f.bin();
    place.executableFolderWritable = writable;
    place.home = f.home();
    return place;
}

TEST(RunSettings, AnUnpackedCopyReadsTheFileBesideIt) {
    Folders f;
    Folders::Touch(f.bin() / "TestApp.ini");
    Folders::Touch(f.home() / ".config/kyr-console/TestApp.ini");
    fs::path looked;
    EXPECT_EQ(ConsoleSettingsFile(Place(f, true), looked), f.bin() / "TestApp.ini");
}

TEST(RunSettings, AnInstalledCopyReadsTheUsersFile) {
    Folders f;
    Folders::Touch(f.bin() / "TestApp.ini");
    Folders::Touch(f.home() / ".config/kyr-console/TestApp.ini");
    fs::path looked;
    EXPECT_EQ(ConsoleSettingsFile(Place(f, false), looked),
              f.home() / ".config/kyr-console/TestApp.ini");
    SettingsPlace xdg = Place(f, false);
    xdg.xdgConfigHome = f.home() / "xdg";
    Folders::Touch(xdg.xdgConfigHome / "kyr-console/TestApp.ini");
    EXPECT_EQ(ConsoleSettingsFile(xdg, looked), xdg.xdgConfigHome / "kyr-console/TestApp.ini");
}

// Before the console's first start the user has no file yet; the console
// would start from the administrator's copy beside the program, and so does kyr.
TEST(RunSettings, BeforeTheConsolesFirstStartTheCopyBesideTheProgramIsRead) {
    Folders f;
    Folders::Touch(f.bin() / "TestApp.ini");
    fs::path looked;
    EXPECT_EQ(ConsoleSettingsFile(Place(f, false), looked), f.bin() / "TestApp.ini");
    EXPECT_EQ(looked, f.home() / ".config/kyr-console/TestApp.ini");
}

TEST(RunSettings, NoFileMeansTheDefaultsAndSaysWhereItLooked) {
    Folders f;
    fs::path looked;
    EXPECT_FALSE(ConsoleSettingsFile(Place(f, false), looked));
    EXPECT_EQ(looked, f.home() / ".config/kyr-console/TestApp.ini");
}

}  // namespace
}  // namespace kyr
