#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kyr {

// One entry of the firmware selector: what the operator picks, the
// protocol-version every request carries, and the two start lines (without
// their CRLF) in which the groom request's dialects differ.
struct Firmware {
    std::string_view caption;
    std::string_view protocolVersion;
    std::string_view actionDefsLine;
    std::string_view progGroomLine;
};

// The selector's entries in their order; the selector starts on the last.
inline constexpr std::array<Firmware, 6> kFirmwares{{
    {"V 3.0", "2.0", "  <action-defs>",
     "    <prog-groom description=\"HD1\" priority=\"5\" recoder=\"hd-mpeg2-rec\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
    {"V 3.2", "2.2", "  <action-defs force-disable-mred=\"false\" > ",
     "    <prog-groom description=\"1/1_1551\" ebif-filter-id=\"PASS_ALL_APPS\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
    {"V 3.3 Build 2", "2.3", "  <action-defs force-disable-mred=\"false\"> ",
     "    <prog-groom description=\"1/5_1\" ebif-filter-id=\"PASS_ALL_APPS\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
    {"V 3.3 Build 9", "2.3", "  <action-defs force-disable-mred=\"false\"> ",
     "    <prog-groom description=\"1/1_1\" ebif-filter-id=\"PASS_ALL_APPS\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\" priority=\"5\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
    {"V 3.1 Build 25", "2.1", "  <action-defs>",
     "    <prog-groom description=\"TRV\" ebif-filter-id=\"PASS_ALL_TRIGGERS\" priority=\"5\""
     " recoder=\"hd-mpeg2-rec\" min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
    {"V 5.0", "5.0", "  <action-defs force-disable-mred=\"false\"> ",
     "    <prog-groom description=\"TRV\" encrypt-by-default=\"false\""
     " cue-insertion-enabled=\"false\" pass-streams=\"false\""
     " pass-descriptor=\"auto-pass-exclude-ca\" cue-conversion-enabled=\"false\" priority=\"5\""
     " min-video-bit-rate=\"0\" max-video-bit-rate=\"20000000\">"},
}};

inline constexpr std::int16_t kDefaultFirmwareIndex = 5;

// The entry for a selector index; an index outside the table (the selector
// with nothing chosen reads -1) is the startup entry.
const Firmware& FirmwareAt(std::int16_t index);

// The selector index named by a number ("0" to "5") or by a caption
// ("V 3.3 Build 9", letter case ignored), or nothing.
std::optional<std::int16_t> FindFirmware(std::string_view indexOrCaption);

}  // namespace kyr
