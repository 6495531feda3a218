#include "requests/firmware.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace kyr {
namespace {

struct LookupCase {
    std::string_view text;
    std::optional<std::int16_t> index;
};

// Command-line tools name a firmware by its selector index or its caption.
TEST(FindFirmware, ByIndexOrCaption) {
    const LookupCase cases[] = {
        {"0", 0},
        {"5", 5},
        {"6", std::nullopt},
        {"-1", std::nullopt},
        {"05", std::nullopt},
        {"V 3.0", 0},
        {"v 3.3 build 9", 3},
        {"V 3.1 Build 25", 4},
        {"V 5.0", 5},
        {"V 3.3", std::nullopt},
        {"V 5.0 ", std::nullopt},
        {"", std::nullopt},
    };
    for (const LookupCase& c : cases) {
        EXPECT_EQ(FindFirmware(c.text), c.index) << '"' << c.text << '"';
    }
}

TEST(FirmwareAt, OutsideTheSelectorIsTheStartupEntry) {
    EXPECT_EQ(FirmwareAt(-1).caption, "V 5.0");
    EXPECT_EQ(FirmwareAt(6).caption, "V 5.0");
    EXPECT_EQ(FirmwareAt(2).caption, "V 3.3 Build 2");
    EXPECT_EQ(kFirmwares[kDefaultFirmwareIndex].caption, "V 5.0");
}

}  // namespace
}  // namespace kyr
