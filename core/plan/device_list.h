#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/variables.h"

namespace kyr {

// One device a plan runs on.
struct Device {
    std::string name;  // how results are labelled
    std::string host;
    std::string port;  // as written: the request's Host line carries this text
    std::uint16_t portNumber = 0;
    std::optional<std::int16_t> firmware;  // the device's own, else the run's
    Variables variables;                   // NAME=VALUE words of its line, for ${NAME}
};

// "HOST:PORT" (the port 1 to 65535) as a device named by that text; nothing
// when it is not of that form.
std::optional<Device> ParseDeviceAddress(std::string_view address);

struct DeviceListError {
    int line = 0;
    std::string message;
};

struct ParsedDeviceList {
    std::vector<Device> devices;
    std::optional<DeviceListError> error;
};

// A devices file: lines "NAME HOST:PORT [FIRMWARE] [KEY=VALUE ...]" (the
// firmware by selector index or caption, the rest of the line up to the
// variables), '#' comment lines and blank lines.
// Names must differ: they name the results and the transcripts.
ParsedDeviceList ParseDeviceList(std::string_view text);

}  // namespace kyr
