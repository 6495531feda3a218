#include "kyr/run_fleet.h"

#include <QDir>
#include <QThread>
#include <atomic>
#include <memory>
#include <optional>

#include "kyr/run_soak.h"
#include "kyr/run_socket_link.h"
#include "kyr_version.h"
#include "soak/rotating_transcript.h"
#include "transcript/iso_time.h"
#include "transcript/transcript_recorder.h"
#include "transcript/transcript_writer.h"

namespace kyr {
namespace {

std::string ToolText() {
    return "kyr run " + std::to_string(version::kMajor) + "." + std::to_string(version::kMinor) +
           "." + std::to_string(version::kRevision);
}

// "2026-03-05T09:07:03": the second a run started, as JUnit's timestamp wants it.
std::string JUnitTimestamp(std::int64_t wallMs) {
    return IsoUtcMs(wallMs).substr(0, 19);
}

std::string TranscriptPath(const RunOptions& options, const Device& device) {
    if (!options.outPath.isEmpty()) {
        return options.outPath.toStdString();
    }
    if (!options.outDir.isEmpty()) {
        return QDir(options.outDir)
            .filePath(QString::fromStdString(TranscriptFileName(device.name)))
            .toStdString();
    }
    return {};
}

DeviceOutcome RunDevice(const std::vector<PlanStep>& steps, RunInputs inputs,
                        const RunOptions& options, const Device& device, RunPrinter& printer) {
    DeviceOutcome outcome;
    const std::int64_t startUs = MonotonicUs();
    outcome.timestamp = JUnitTimestamp(WallClockMs());
    inputs.host = device.host;
    inputs.port = device.port;
    inputs.firmware = device.firmware.value_or(inputs.firmware);
    // The device's variables put in (RunCommand checked them before the run).
    DevicePlan mine = PlanForDevice(steps, inputs.bodies, device);
    inputs.bodies = std::move(mine.bodies);

    RotatingTranscript writer;
    std::unique_ptr<TranscriptRecorder> recorder;
    if (const std::string path = TranscriptPath(options, device); !path.empty()) {
        std::string error;
        const TranscriptHeader header{1, IsoUtcMs(WallClockMs()), ToolText(),
                                      device.host + ":" + device.port};
        if (!writer.Open(path, header, options.soak.outMaxBytes, error)) {
            outcome.run.unreachable = true;
            outcome.run.unreachableReason = error;
            printer.Unreachable(device.name, error);
            return outcome;
        }
        recorder = std::make_unique<TranscriptRecorder>(
            [&writer](const Record& record) { writer.Append(record); });
    }
    {
        SocketLink link(device, options.timeoutMs, recorder.get());
        outcome.run = RunPlan(
            mine.steps, inputs, link,
            [&](const PlanStep& step, const StepResult& r) { printer.Step(device.name, step, r); });
    }
    if (outcome.run.unreachable) {
        printer.Unreachable(device.name, outcome.run.unreachableReason);
    }
    outcome.micros = MonotonicUs() - startUs;
    if (options.soak.pushUrl.isEmpty()) {
        outcome.run.metrics = RunMetrics();  // the fleet's own has them; only --push needs each
    }
    return outcome;
}

}  // namespace

std::string TranscriptFileName(const std::string& deviceName) {
    std::string name = deviceName;
    for (char& c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        c = keep ? c : '_';
    }
    return name + ".jsonl";
}

std::vector<DeviceOutcome> RunFleet(const std::vector<PlanStep>& steps, const RunInputs& base,
                                    const RunOptions& options, RunPrinter& printer) {
    const std::size_t count = options.devices.size();
    std::vector<DeviceOutcome> outcomes(count);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            outcomes[i] = RunDevice(steps, base, options, options.devices[i], printer);
        }
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < options.jobs; ++t) {
        threads.emplace_back(QThread::create(work));
        threads.back()->start();
    }
    for (const auto& thread : threads) {
        thread->wait();
    }
    return outcomes;
}

}  // namespace kyr
