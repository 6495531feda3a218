#pragma once

namespace kyr {

// Turns the toolkit's abort when no display can be opened (no DISPLAY, an
// X server that is not there, a platform plugin that cannot start) into one
// line, "kyr-console: no display: ...", and exit status 2, as for any other
// start that cannot go on. Made before the QApplication; what the toolkit
// says meanwhile is held back, and passed on as usual once Release() is
// called after the application object exists.
class DisplayGuard {
  public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    void Release();
};

}  // namespace kyr
