#pragma once

#include "console/window_controls.h"

class QTabWidget;

namespace kyr {

// Adds the eight tabs "Service 1" to "Service 8" to the tab strip, each with
// its name box, "Enable Mirror" box and the input, mirror input and output
// frames of three rows.
ServiceTabControls BuildServiceTabs(QTabWidget* tabs);

}  // namespace kyr
