#pragma once

#include <string>

namespace kyr {

// SIGINT and SIGTERM during `kyr run` ask the run to stop cleanly rather than
// end it at once: the step under way ends, the session is logged out, the
// report is written. A second signal ends the program as the signal would.
void CatchStopSignals();

// The signal that asked for a stop, or 0.
int StopSignal();

// "interrupted by SIGINT" once a stop was asked for, else empty.
std::string StopReason();

// The exit status a shell reports for a program ended by that signal
// (128 + the signal: 130 for SIGINT, 143 for SIGTERM).
int ExitStatusOfSignal(int signal);

}  // namespace kyr
