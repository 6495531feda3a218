#pragma once

namespace kyr {

// The device's services the console configures, and so the rows of the splice
// sweeps, the tabs of the service panel and the sections of TestApp.ini.
inline constexpr int kServiceCount = 8;

}  // namespace kyr
