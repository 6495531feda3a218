#include "plan/junit_report.h"

#include <gtest/gtest.h>

#include <string>

#include "plan/plan_parser.h"

namespace kyr {
namespace {

StepResult Step(StepOutcome outcome, std::string reason, std::string answer, std::int64_t us) {
    return StepResult{outcome, std::move(reason), std::move(answer), us};
}

TEST(JUnitReport, OneSuitePerDeviceOneCasePerStep) {
    const ParsedPlan plan = ParsePlan("login\nexpect status ok\nmux 1\n", ServiceNames{});
    ASSERT_FALSE(plan.error);
    DeviceRun good;
    good.steps = {Step(StepOutcome::Passed, "", "", 1600), Step(StepOutcome::Passed, "", "", 0),
                  Step(StepOutcome::Passed, "", "", 2000)};
    DeviceRun bad;
    bad.steps = {Step(StepOutcome::Passed, "", "", 1000),
                 Step(StepOutcome::Failed, "the answer's status is \"error\", not \"ok\"",
                      std::string("<r a=\"1\">\0&", 11), 0),
                 Step(StepOutcome::NotRun, "not run: the plan stopped at line 3", "", 0)};
    DeviceRun away;
    away.unreachable = true;
    away.unreachableReason = "Connection refused";
    const std::vector<JUnitSuite> suites = {{"rx-1", "2026-03-05T09:07:03", 3600, &good},
                                            {"127.0.0.1:8080", "2026-03-05T09:07:03", 1000, &bad},
                                            {"rx-3", "2026-03-05T09:07:04", 0, &away}};
    EXPECT_EQ(WriteJUnitReport("smoke", plan.steps, suites),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites name=\"smoke\" tests=\"10\" failures=\"1\" errors=\"1\" skipped=\"4\" "
              "time=\"0.004\">\n"
              "  <testsuite name=\"rx-1\" tests=\"3\" failures=\"0\" errors=\"0\" skipped=\"0\" "
              "time=\"0.004\" timestamp=\"2026-03-05T09:07:03\" hostname=\"rx-1\">\n"
              "    <testcase name=\"line 1: login\" classname=\"smoke.rx-1\" time=\"0.002\"/>\n"
              "    <testcase name=\"line 2: expect status ok\" classname=\"smoke.rx-1\" "
              "time=\"0.000\"/>\n"
              "    <testcase name=\"line 3: mux 1\" classname=\"smoke.rx-1\" time=\"0.002\"/>\n"
              "  </testsuite>\n"
              "  <testsuite name=\"127.0.0.1:8080\" tests=\"3\" failures=\"1\" errors=\"0\" "
              "skipped=\"1\" time=\"0.001\" timestamp=\"2026-03-05T09:07:03\" "
              "hostname=\"127.0.0.1:8080\">\n"
              "    <testcase name=\"line 1: login\" classname=\"smoke.127_0_0_1:8080\" "
              "time=\"0.001\"/>\n"
              "    <testcase name=\"line 2: expect status ok\" classname=\"smoke.127_0_0_1:8080\" "
              "time=\"0.000\">\n"
              "      <failure message=\"the answer's status is &quot;error&quot;, not "
              "&quot;ok&quot;\" type=\"step\">&lt;r a=&quot;1&quot;&gt;\xE2\x90\x80&amp;"
              "</failure>\n"
              "    </testcase>\n"
              "    <testcase name=\"line 3: mux 1\" classname=\"smoke.127_0_0_1:8080\" "
              "time=\"0.000\">\n"
              "      <skipped message=\"not run: the plan stopped at line 3\"/>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "  <testsuite name=\"rx-3\" tests=\"4\" failures=\"0\" errors=\"1\" skipped=\"3\" "
              "time=\"0.000\" timestamp=\"2026-03-05T09:07:04\" hostname=\"rx-3\">\n"
              "    <testcase name=\"connect\" classname=\"smoke.rx-3\" time=\"0.000\">\n"
              "      <error message=\"Connection refused\" type=\"unreachable\"/>\n"
              "    </testcase>\n"
              "    <testcase name=\"line 1: login\" classname=\"smoke.rx-3\" time=\"0.000\">\n"
              "      <skipped message=\"not run: the device could not be reached\"/>\n"
              "    </testcase>\n"
              "    <testcase name=\"line 2: expect status ok\" classname=\"smoke.rx-3\" "
              "time=\"0.000\">\n"
              "      <skipped message=\"not run: the device could not be reached\"/>\n"
              "    </testcase>\n"
              "    <testcase name=\"line 3: mux 1\" classname=\"smoke.rx-3\" time=\"0.000\">\n"
              "      <skipped message=\"not run: the device could not be reached\"/>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "</testsuites>\n");
}

}  // namespace
}  // namespace kyr
