#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plan/plan_runner.h"

namespace kyr {

// One device's part of the report.
struct JUnitSuite {
    std::string device;
    std::string timestamp;  // start of the device's run, "2026-03-05T09:07:03" (UTC)
    std::int64_t micros = 0;
    const DeviceRun* run = nullptr;
    std::string host;      // the device's address, the suite's hostname (the name when empty)
    std::string address;   // HOST:PORT, a property
    std::string firmware;  // the firmware dialect's caption, a property
    std::string tool;      // "kyr 0.0.25", a property
};

// The JUnit XML that CI servers read: a <testsuites> root named after the
// plan, one <testsuite> per device (hostname its address, <properties> its
// address, firmware and the tool), one <testcase> per step with a <failure>
// (the reason, and the answer's first bytes as its text), an <error> (the
// step a stop interrupted) or <skipped>. A device that could not be reached
// has one <testcase name="connect"> with an <error>. Test names are unique in
// the report: with several devices each starts with "[DEVICE] ", and a name
// that comes again in a suite gets " #2", " #3". Every text is made valid
// XML whatever bytes it held.
std::string WriteJUnitReport(std::string_view planName, const std::vector<PlanStep>& steps,
                             const std::vector<JUnitSuite>& suites);

}  // namespace kyr
