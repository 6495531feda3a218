#pragma once

#include <QCommandLineParser>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fleet/shard.h"
#include "metrics/run_metrics.h"
#include "plan/device_list.h"
#include "plan/plan_parser.h"
#include "plan/plan_runner.h"

namespace kyr {

struct RunOptions;
struct DeviceOutcome;
class MetricsFile;
class RunPrinter;
class RunProgress;

// What `kyr run` takes for soak runs and fleets (docs/fleets.md).
struct SoakOptions {
    std::optional<Shard> shard;
    std::size_t fleetSize = 0;  // the devices before the shard took its part
    std::int64_t durationMicros = 0;
    std::int64_t ratePeriodMicros = 0;
    QString metricsPath;
    QString pushUrl;
    QString dataPath;
    std::size_t dataRows = 0;
    std::uint64_t outMaxBytes = 0;
};

// The options of soak runs and fleets, for RunOptionTable.
QList<QCommandLineOption> SoakOptionTable();

// Reads them into options.soak, and leaves in options.devices the shard's
// devices (--shard, else the CI engine's variables), each once per --data
// row. The message when something is bad, else empty.
QString ReadSoakOptions(const QCommandLineParser& parser, RunOptions& options);

// The steps and send bodies of one device: its variables (and its data
// row's) put in for ${NAME} in every step's line before it is read
// (PlanStepFor), XML-escaped in the bodies. The first error otherwise, as
// "line N: unknown variable ${X}".
struct DevicePlan {
    std::vector<PlanStep> steps;
    std::map<std::string, std::string> bodies;
    std::string error;
};
DevicePlan PlanForDevice(const std::vector<PlanStep>& steps,
                         const std::map<std::string, std::string>& bodies, const Device& device,
                         const ServiceTable& services);

// The services' names as a plan's splice rows name them.
ServiceNames ServiceNamesOf(const ServiceTable& services);

// The soak parts of one `kyr run`: the shard's first line, the live metrics
// file, the progress line, and at the end the per-kind summary and the push.
class SoakSession {
  public:
    SoakSession(const RunOptions& options, const std::vector<PlanStep>& steps);
    ~SoakSession();

    // Before the run: what every device's inputs take from the session; the
    // progress goes through the printer.
    void Prepare(RunInputs& base, RunPrinter& printer);
    // After the run, before the summary line: the per-kind lines, the final
    // metrics file and the push. Empty, else what failed.
    QString Finish(const std::vector<DeviceOutcome>& outcomes, const std::string& planName);

  private:
    const RunOptions& m_options;
    bool m_soak = false;
    SharedMetrics m_live;
    std::unique_ptr<MetricsFile> m_file;
    std::unique_ptr<RunProgress> m_progress;
};

}  // namespace kyr
