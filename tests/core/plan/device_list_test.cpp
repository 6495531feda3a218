#include "plan/device_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyr {
namespace {

TEST(DeviceAddress, HostAndPortOrNothing) {
    const auto device = ParseDeviceAddress("127.0.0.1:8080");
    ASSERT_TRUE(device);
    EXPECT_EQ(device->name, "127.0.0.1:8080");
    EXPECT_EQ(device->host, "127.0.0.1");
    EXPECT_EQ(device->port, "8080");
    EXPECT_EQ(device->portNumber, 8080);
    for (const char* bad : {"", "127.0.0.1", ":80", "host:", "host:0", "host:65536", "host:8o",
                            "ho st:80", "host:80 ", "a\r\nb:80"}) {
        EXPECT_FALSE(ParseDeviceAddress(bad)) << bad;
    }
}

TEST(DeviceList, NamesAddressesAndTheirOwnFirmware) {
    const ParsedDeviceList list = ParseDeviceList(
        "# lab rack 2\r\n"
        "rx-1 127.0.0.1:9001\r\n"
        "\r\n"
        "rx-2\t127.0.0.1:9002  V 3.3 Build 9\r\n"
        "rx-3 localhost:9003 0\n");
    ASSERT_FALSE(list.error) << list.error->message;
    ASSERT_EQ(list.devices.size(), 3u);
    EXPECT_EQ(list.devices[0].name, "rx-1");
    EXPECT_FALSE(list.devices[0].firmware);
    EXPECT_EQ(list.devices[1].port, "9002");
    EXPECT_EQ(list.devices[1].firmware, 3);
    EXPECT_EQ(list.devices[2].host, "localhost");
    EXPECT_EQ(list.devices[2].firmware, 0);
}

TEST(DeviceList, BadFilesNameTheLine) {
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"", 1, "the file names no device"},
        {"a 127.0.0.1:1\nb\n", 2, "a device line is NAME HOST:PORT [FIRMWARE]"},
        {"a 127.0.0.1\n", 1, "a device line is NAME HOST:PORT [FIRMWARE]"},
        {"a 127.0.0.1:1 V 9\n", 1, "unknown firmware 'V 9'"},
        {"a 127.0.0.1:1\na 127.0.0.1:2\n", 2, "the name 'a' is used twice"},
    };
    for (const auto& [text, line, message] : cases) {
        const ParsedDeviceList list = ParseDeviceList(text);
        ASSERT_TRUE(list.error) << text;
        EXPECT_EQ(list.error->line, line) << text;
        EXPECT_EQ(list.error->message, message) << text;
    }
}

}  // namespace
}  // namespace kyr
