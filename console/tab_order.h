#pragma once

#include "console/window_controls.h"

namespace kyr {

// Tab walks the window in the order the work goes: the link (address, port,
// firmware, Connect, Close), the login (user, password, Login, Logout), the
// services (the tab strip and the shown tab's boxes, Apply and Save), the
// splice rows (source then destination, row by row, then the two sweep
// buttons), the four mux buttons, and last the TX and RX panes with their
// buttons. In a pane Tab moves on instead of typing a tab character.
void ApplyTabOrder(const WindowControls& controls);

}  // namespace kyr
