#include "plan/device_list.h"

#include <algorithm>
#include <charconv>

#include "requests/firmware.h"

namespace kyr {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view NextWord(std::string_view& rest) {
    rest = Trim(rest);
    const auto end = std::min(rest.find_first_of(" \t"), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

}  // namespace

std::optional<Device> ParseDeviceAddress(std::string_view address) {
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    const std::string_view host = address.substr(0, colon);
    const std::string_view port = address.substr(colon + 1);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (error != std::errc() || end != port.data() + port.size() || port.empty() || number == 0 ||
        number > 65535 || !std::all_of(host.begin(), host.end(), IsHostChar)) {
        return std::nullopt;
    }
    Device device;
    device.name = std::string(address);
    device.host = std::string(host);
    device.port = std::string(port);
    device.portNumber = static_cast<std::uint16_t>(number);
    return device;
}

ParsedDeviceList ParseDeviceList(std::string_view text) {
    ParsedDeviceList list;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view rest = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (rest.empty() || rest.front() == '#') {
            continue;
        }
        const std::string_view name = NextWord(rest);
        const std::string_view address = NextWord(rest);
        auto device = ParseDeviceAddress(address);
        if (!device) {
            list.error = DeviceListError{number, "a device line is NAME HOST:PORT [FIRMWARE]"};
            return list;
        }
        device->name = std::string(name);
        if (auto error = TakeLineVariables(rest, device->variables)) {
            list.error = DeviceListError{number, std::move(*error)};
            return list;
        }
        if (const std::string_view firmware = Trim(rest); !firmware.empty()) {
            device->firmware = FindFirmware(firmware);
            if (!device->firmware) {
                list.error =
                    DeviceListError{number, "unknown firmware '" + std::string(firmware) + "'"};
                return list;
            }
        }
        const bool taken = std::any_of(list.devices.begin(), list.devices.end(),
                                       [&](const Device& d) { return d.name == device->name; });
        if (taken) {
            list.error = DeviceListError{number, "the name '" + device->name + "' is used twice"};
            return list;
        }
        list.devices.push_back(std::move(*device));
    }
    if (list.devices.empty()) {
        list.error = DeviceListError{number == 0 ? 1 : number, "the file names no device"};
    }
    return list;
}

}  // namespace kyr
