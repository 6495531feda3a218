#pragma once

namespace kyr {

// Makes the Exchanges window a window for assistive technology (a frame on
// the bus, as a desktop's windows are), not the plain panel that a QWidget
// made a window is by default: a screen reader then says it opened and
// lists it among the program's windows. Once per program.
void InstallExchangesWindowAccessible();

}  // namespace kyr
