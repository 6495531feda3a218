#include "plan/junit_report.h"

#include <gtest/gtest.h>

#include <string>

#include "plan/plan_parser.h"

namespace kyr {
namespace {

StepResult Step(StepOutcome outcome, std::string reason, std::string answer, std::int64_t us) {
    return StepResult{outcome, std::move(reason), std::move(answer), us};
}

JUnitSuite Suite(std::string device, std::string timestamp, std::int64_t us, const DeviceRun* run) {
    JUnitSuite suite;
    suite.device = std::move(device);
    suite.timestamp = std::move(timestamp);
    suite.micros = us;
    suite.run = run;
    return suite;
}

TEST(JUnitReport, OneSuitePerDeviceOneCasePerStep) {
    const ParsedPlan plan = ParsePlan("login\nexpect status ok\nmux 1\n", ServiceNames{});
    ASSERT_TRUE(plan.Ok());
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
    const std::vector<JUnitSuite> suites = {
        Suite("rx-1", "2026-03-05T09:07:03", 3600, &good),
        Suite("127.0.0.1:8080", "2026-03-05T09:07:03", 1000, &bad),
        Suite("rx-3", "2026-03-05T09:07:04", 0, &away)};
    EXPECT_EQ(
        WriteJUnitReport("smoke", plan.steps, suites),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<testsuites name=\"smoke\" tests=\"10\" failures=\"1\" errors=\"1\" skipped=\"4\" "
        "time=\"0.004\">\n"
        "  <testsuite name=\"rx-1\" tests=\"3\" failures=\"0\" errors=\"0\" skipped=\"0\" "
        "time=\"0.004\" timestamp=\"2026-03-05T09:07:03\" hostname=\"rx-1\">\n"
        "    <testcase name=\"[rx-1] line 1: login\" classname=\"smoke.rx-1\" time=\"0.002\"/>\n"
        "    <testcase name=\"[rx-1] line 2: expect status ok\" classname=\"smoke.rx-1\" "
        "time=\"0.000\"/>\n"
        "    <testcase name=\"[rx-1] line 3: mux 1\" classname=\"smoke.rx-1\" time=\"0.002\"/>\n"
        "  </testsuite>\n"
        "  <testsuite name=\"127.0.0.1:8080\" tests=\"3\" failures=\"1\" errors=\"0\" "
        "skipped=\"1\" time=\"0.001\" timestamp=\"2026-03-05T09:07:03\" "
        "hostname=\"127.0.0.1:8080\">\n"
        "    <testcase name=\"[127.0.0.1:8080] line 1: login\" classname=\"smoke.127_0_0_1:8080\" "
        "time=\"0.001\"/>\n"
        "    <testcase name=\"[127.0.0.1:8080] line 2: expect status ok\" "
        "classname=\"smoke.127_0_0_1:8080\" "
        "time=\"0.000\">\n"
        "      <failure message=\"the answer's status is &quot;error&quot;, not "
        "&quot;ok&quot;\" type=\"step\">&lt;r a=&quot;1&quot;&gt;\\x00&amp;"
        "</failure>\n"
        "    </testcase>\n"
        "    <testcase name=\"[127.0.0.1:8080] line 3: mux 1\" classname=\"smoke.127_0_0_1:8080\" "
        "time=\"0.000\">\n"
        "      <skipped message=\"not run: the plan stopped at line 3\"/>\n"
        "    </testcase>\n"
        "  </testsuite>\n"
        "  <testsuite name=\"rx-3\" tests=\"4\" failures=\"0\" errors=\"1\" skipped=\"3\" "
        "time=\"0.000\" timestamp=\"2026-03-05T09:07:04\" hostname=\"rx-3\">\n"
        "    <testcase name=\"[rx-3] connect\" classname=\"smoke.rx-3\" time=\"0.000\">\n"
        "      <error message=\"Connection refused\" type=\"unreachable\"/>\n"
        "    </testcase>\n"
        "    <testcase name=\"[rx-3] line 1: login\" classname=\"smoke.rx-3\" time=\"0.000\">\n"
        "      <skipped message=\"not run: the device could not be reached\"/>\n"
        "    </testcase>\n"
        "    <testcase name=\"[rx-3] line 2: expect status ok\" classname=\"smoke.rx-3\" "
        "time=\"0.000\">\n"
        "      <skipped message=\"not run: the device could not be reached\"/>\n"
        "    </testcase>\n"
        "    <testcase name=\"[rx-3] line 3: mux 1\" classname=\"smoke.rx-3\" time=\"0.000\">\n"
        "      <skipped message=\"not run: the device could not be reached\"/>\n"
        "    </testcase>\n"
        "  </testsuite>\n"
        "</testsuites>\n");
}

// One device stopped by SIGINT during its second step: that step is an
// <error>, the rest <skipped>; the suite names its address, firmware and tool;
// a step text that comes twice still gives two names.
TEST(JUnitReport, AnInterruptedStepIsAnErrorAndTheSuiteCarriesItsDevice) {
    const ParsedPlan plan = ParsePlan("login\nwait 5000\nlogout\n", ServiceNames{});
    ASSERT_TRUE(plan.Ok());
    std::vector<PlanStep> steps = plan.steps;
    steps.push_back(steps[2]);  // as a repeated block would give it
    DeviceRun run;
    run.steps = {Step(StepOutcome::Passed, "", "", 1000),
                 Step(StepOutcome::Interrupted, "interrupted by SIGINT", "", 2000),
                 Step(StepOutcome::Skipped, "skipped: interrupted by SIGINT", "", 0),
                 Step(StepOutcome::Skipped, "skipped: interrupted by SIGINT", "", 0)};
    JUnitSuite suite = Suite("lab-1", "2026-03-05T09:07:03", 3000, &run);
    suite.host = "127.0.0.1";
    suite.address = "127.0.0.1:8080";
    suite.firmware = "V 5.0";
    suite.tool = "kyr 0.0.25";
    EXPECT_EQ(WriteJUnitReport("smoke", steps, {suite}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites name=\"smoke\" tests=\"4\" failures=\"0\" errors=\"1\" skipped=\"2\" "
              "time=\"0.003\">\n"
              "  <testsuite name=\"lab-1\" tests=\"4\" failures=\"0\" errors=\"1\" skipped=\"2\" "
              "time=\"0.003\" timestamp=\"2026-03-05T09:07:03\" hostname=\"127.0.0.1\">\n"
              "    <properties>\n"
              "      <property name=\"address\" value=\"127.0.0.1:8080\"/>\n"
              "      <property name=\"firmware\" value=\"V 5.0\"/>\n"
              "      <property name=\"tool\" value=\"kyr 0.0.25\"/>\n"
              "    </properties>\n"
              "    <testcase name=\"line 1: login\" classname=\"smoke.lab-1\" time=\"0.001\"/>\n"
              "    <testcase name=\"line 2: wait 5000\" classname=\"smoke.lab-1\" time=\"0.002\">\n"
              "      <error message=\"interrupted by SIGINT\" type=\"interrupted\"/>\n"
              "    </testcase>\n"
              "    <testcase name=\"line 3: logout\" classname=\"smoke.lab-1\" time=\"0.000\">\n"
              "      <skipped message=\"skipped: interrupted by SIGINT\"/>\n"
              "    </testcase>\n"
              "    <testcase name=\"line 3: logout #2\" classname=\"smoke.lab-1\" time=\"0.000\">\n"
              "      <skipped message=\"skipped: interrupted by SIGINT\"/>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "</testsuites>\n");
}

}  // namespace
}  // namespace kyr
