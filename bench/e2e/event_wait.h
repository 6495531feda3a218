#pragma once

#include <functional>

namespace kyr::bench {

// Runs the event loop until done() holds or timeoutMs pass; true when done.
// done() is looked at whenever Nudge() is called and every few milliseconds,
// so a measurement is never held up by the waiting itself: the moments that
// count are taken in the handlers that call Nudge().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// Lets a running WaitUntil look at its condition now.
void Nudge();

// Runs the event loop for the given time.
void Pause(int ms);

}  // namespace kyr::bench
