#pragma once

#include "requests/time_stamp.h"

namespace kyr {

// The machine's local date and time, as the requests' time stamps take it.
LocalTime NowLocal();

}  // namespace kyr
