#pragma once

#include <QtGlobal>

namespace kyr::test {

// A "Vm..." figure of /proc/PID/status in KiB (VmHWM: the peak resident
// set, VmRSS: the resident set now); -1 when it cannot be read (Linux only).
qint64 ProcessStatusKiB(qint64 pid, const char* field);

}  // namespace kyr::test
