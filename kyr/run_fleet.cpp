#include "kyr/run_fleet.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <set>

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

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

DeviceOutcome RunDevice(const std::vector<PlanStep>& steps, RunInputs inputs,
                        const RunOptions& options, const Device& device, const std::string& path,
                        RunPrinter& printer) {
    DeviceOutcome outcome;
    const std::int64_t startUs = MonotonicUs();
    outcome.timestamp = JUnitTimestamp(WallClockMs());
    inputs.host = device.host;
    inputs.port = device.port;
    inputs.firmware = device.firmware.value_or(inputs.firmware);
    // The device's variables put in (RunCommand checked them before the run).
    DevicePlan mine = PlanForDevice(steps, inputs.bodies, device, inputs.services);
    inputs.bodies = std::move(mine.bodies);

    RotatingTranscript writer;
    std::unique_ptr<TranscriptRecorder> recorder;
    if (!path.empty()) {
        std::string error;
        const TranscriptHeader header{1, IsoUtcMs(WallClockMs()), ToolText(),
                                      device.host + ":" + device.port};
        if (!options.appendOut && !options.replaceOut &&
            QFileInfo::exists(QString::fromStdString(path))) {
            error =
                path + " exists: --append adds this run as a new recording, --force replaces it";
        }
        if (!error.empty() ||
            !writer.Open(path, header, options.soak.outMaxBytes, error, options.appendOut)) {
            outcome.run.unreachable = true;
            outcome.run.unreachableReason = error;
            printer.Unreachable(device.name, error);
            return outcome;
        }
        recorder = std::make_unique<TranscriptRecorder>(
            [&writer](const Record& record) { writer.Append(record); });
    }
    {
        SocketLink link(device, options.timeoutMs, recorder.get(), options.maxAnswerBytes);
        outcome.run = RunPlan(
            mine.steps, inputs, link,
            [&](const PlanStep& step, const StepResult& r) { printer.Step(device.name, step, r); });
    }
    writer.Close();
    outcome.transcriptError = writer.LastError();
    if (outcome.run.unreachable) {
        printer.Unreachable(device.name, outcome.run.unreachableReason);
    }
    if (!outcome.run.stopped.empty()) {
        printer.Stopped(device.name, outcome.run.stopped, outcome.run.cleanup);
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

std::vector<std::string> TranscriptFileNames(const std::vector<Device>& devices) {
    constexpr std::string_view kSuffix = ".jsonl";
    std::vector<std::string> names;
    std::set<std::string> taken;  // lowered
    for (const Device& device : devices) {
        const std::string wanted = TranscriptFileName(device.name);
        std::string name = wanted;
        const std::string stem = wanted.substr(0, wanted.size() - kSuffix.size());
        for (int n = 2; taken.count(Lowered(name)) != 0; ++n) {
            name = stem + "-" + std::to_string(n) + std::string(kSuffix);
        }
        taken.insert(Lowered(name));
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> TranscriptPaths(const RunOptions& options) {
    std::vector<std::string> paths(options.devices.size());
    if (!options.outPath.isEmpty()) {
        std::fill(paths.begin(), paths.end(), options.outPath.toStdString());
    } else if (!options.outDir.isEmpty()) {
        const std::vector<std::string> names = TranscriptFileNames(options.devices);
        for (std::size_t i = 0; i < names.size(); ++i) {
            paths[i] =
                QDir(options.outDir).filePath(QString::fromStdString(names[i])).toStdString();
        }
    }
    return paths;
}

std::vector<DeviceOutcome> RunFleet(const std::vector<PlanStep>& steps, const RunInputs& base,
                                    const RunOptions& options, RunPrinter& printer) {
    const std::size_t count = options.devices.size();
    const std::vector<std::string> paths = TranscriptPaths(options);
    std::vector<DeviceOutcome> outcomes(count);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            outcomes[i] = RunDevice(steps, base, options, options.devices[i], paths[i], printer);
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
