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
};

// The JUnit XML that CI servers read: a <testsuites> root named after the
// plan, one <testsuite> per device, one <testcase> per step with a <failure>
// (the reason, and the answer's first bytes as its text) or <skipped>. A device
// that could not be reached has one <testcase name="connect"> with an <error>.
// Every text is made valid XML whatever bytes it held.
std::string WriteJUnitReport(std::string_view planName, const std::vector<PlanStep>& steps,
                             const std::vector<JUnitSuite>& suites);

}  // namespace kyr
