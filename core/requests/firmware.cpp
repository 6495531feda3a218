#include "requests/firmware.h"

#include <cctype>

namespace kyr {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

const Firmware& FirmwareAt(std::int16_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= kFirmwares.size()) {
        return kFirmwares[static_cast<std::size_t>(kDefaultFirmwareIndex)];
    }
    return kFirmwares[static_cast<std::size_t>(index)];
}

std::optional<std::int16_t> FindFirmware(std::string_view indexOrCaption) {
    if (indexOrCaption.size() == 1 && indexOrCaption[0] >= '0' &&
        static_cast<std::size_t>(indexOrCaption[0] - '0') < kFirmwares.size()) {
        return static_cast<std::int16_t>(indexOrCaption[0] - '0');
    }
    for (std::size_t i = 0; i < kFirmwares.size(); ++i) {
        if (SameIgnoringCase(kFirmwares[i].caption, indexOrCaption)) {
            return static_cast<std::int16_t>(i);
        }
    }
    return std::nullopt;
}

}  // namespace kyr
