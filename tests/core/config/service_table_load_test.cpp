#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "config/service_table.h"
#include "test_files.h"

namespace kyr {
namespace {

namespace fs = std::filesystem;
using test::FixtureBytes;
using test::ScratchFolder;
using test::WriteBytes;

// All eleven fields, so that a mismatch prints the whole record.
auto Fields(const typService& s) {
    return std::tie(s.ServiceName, s.InputLineId, s.InputMuxId, s.InputPgmId, s.OutputLineId,
                    s.OutputMuxId, s.OutputPgmId, s.MirrorEnable, s.MirrorInputLineId,
                    s.MirrorInputMuxId, s.MirrorInputPgmId);
}

// What service n loads from a file that says nothing about it.
typService Defaults(int n) {
    return {"Service_" + std::to_string(n),
            "1/2i",
            "000C",
            "102",
            "1/2o",
            "0008",
            "1",
            false,
            "1/2i",
            "000C",
            "102"};
}

typService DefaultsWith(int n, const std::function<void(typService&)>& change) {
    typService service = Defaults(n);
    change(service);
    return service;
}

ServiceTable LoadFixture(const ScratchFolder& folder, std::string_view fixture) {
    const auto path = folder / "TestApp.ini";
    WriteBytes(path, FixtureBytes(fixture));
    return LoadServices(path);
}

TEST(LoadServices, WithoutAFileEveryServiceHasTheDefaults) {
    ScratchFolder folder;
    const auto table = LoadServices(folder / "TestApp.ini");
    int n = 0;
    for (const typService& service : table) {
        ++n;
        EXPECT_EQ(Fields(service), Fields(Defaults(n))) << "service " << n;
    }
    EXPECT_EQ(n, 8);
}

struct LoadCase {
    std::string fixture;
    int service;
    typService expected;
};

std::vector<LoadCase> LoadCases() {
    return {
        {"only_some_keys.ini", 1, Defaults(1)},
        {"only_some_keys.ini", 2,
         DefaultsWith(2,
                      [](typService& s) {
                          s.InputMuxId = "0101";
                          s.OutputPgmId = std::string(
                              "7");  // a plain "7" trips GCC 12's -Wrestrict false positive
                      })},
        {"only_some_keys.ini", 5, DefaultsWith(5, [](typService& s) { s.ServiceName = "News"; })},
        {"empty_service_name.ini", 1,
         DefaultsWith(1,
                      [](typService& s) {
                          s.ServiceName = "";
                          s.InputLineId = "";
                      })},
        // Blanks at both ends of a value go, those inside it stay.
        {"spaces_and_tabs_in_values.ini", 1,
         DefaultsWith(1,
                      [](typService& s) {
                          s.ServiceName = "Sport\tHD";
                          s.InputMuxId = "00 0C";
                          s.InputPgmId = "102";
                          s.OutputLineId = "2/1o";
                      })},
        {"names_in_other_cases.ini", 3,
         DefaultsWith(3,
                      [](typService& s) {
                          s.ServiceName = "Upper";
                          s.InputLineId = "4/1i";
                          s.MirrorEnable = true;
                      })},
        {"blanks_around_keys_and_equals.ini", 4,
         DefaultsWith(4,
                      [](typService& s) {
                          s.ServiceName = "Four";
                          s.InputMuxId = "0A0A";
                          s.OutputMuxId = "a=b";
                      })},
        {"long_value_300_chars.ini", 6,
         DefaultsWith(6,
                      [](typService& s) {
                          s.ServiceName.clear();
                          for (int i = 0; i < 30; ++i) {
                              s.ServiceName += "0123456789";
                          }
                      })},
        {"latin1_service_name.ini", 1,
         DefaultsWith(1, [](typService& s) { s.ServiceName = "Caf\xC3\xA9 \xC3\x80 la carte"; })},
        {"first_section_and_key_win.ini", 1,
         DefaultsWith(1, [](typService& s) { s.ServiceName = "First"; })},
    };
}

TEST(LoadServices, TakesStoredValuesAndDefaultsKeyByKey) {
    ScratchFolder folder;
    for (const auto& [fixture, service, expected] : LoadCases()) {
        const auto table = LoadFixture(folder, fixture);
        EXPECT_EQ(Fields(table[static_cast<std::size_t>(service - 1)]), Fields(expected))
            << fixture << ", service " << service;
    }
}

struct MirrorCase {
    std::string stored;
    bool enabled;
};

const MirrorCase kMirrorCases[] = {
    {"1", true},    {"01", true},   {"1.0", true},   {"+1", true},   {"1abc", true},
    {"1  ", true},  {"0", false},   {"", false},     {"2", false},   {"-1", false},
    {"1.5", false}, {"1 0", false}, {"True", false}, {"yes", false},
};

TEST(LoadServices, MirrorIsOnExactlyWhenTheStoredNumberIsOne) {
    ScratchFolder folder;
    const auto path = folder / "TestApp.ini";
    for (const auto& [stored, enabled] : kMirrorCases) {
        WriteBytes(path, "[Service_7]\r\nMirror_Enable=" + stored + "\r\n");
        EXPECT_EQ(LoadServices(path)[6].MirrorEnable, enabled) << '"' << stored << '"';
    }
}

TEST(SettingsFilePath, IsTestAppIniBesideTheExecutable) {
    const fs::path folder = fs::path("opt") / "kyr console";
    EXPECT_EQ(SettingsFilePath(folder), folder / "TestApp.ini");
}

}  // namespace
}  // namespace kyr
