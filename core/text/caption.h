#pragma once

#include <string>
#include <string_view>

namespace kyr {

inline constexpr std::string_view kDesignedCaption = "Teravane Inc.  KYR-1000 XML Test Program";

// The designed caption, a space and the version as plain decimal numbers.
std::string BuildCaption(std::string_view designed, int major, int minor, int revision);

}  // namespace kyr
