#pragma once

#include <functional>
#include <vector>

#include "explore/device_model.h"

namespace kyr::explore {

// True when the sequence still shows the fault.
using StillFails = std::function<bool(const std::vector<Operation>&)>;

// The shortest sequence it can find that still fails, by delta debugging:
// remove chunks of operations (halves, then quarters, ... then single ones)
// while the fault stays, then simplify what is left (rows taken out of
// sweeps). `budget` bounds the runs against the device.
std::vector<Operation> Shrink(std::vector<Operation> failing, const StillFails& stillFails,
                              int budget = 500);

}  // namespace kyr::explore
