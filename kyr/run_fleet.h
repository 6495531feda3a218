#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kyr/run_options.h"
#include "kyr/run_printer.h"
#include "plan/plan_runner.h"

namespace kyr {

// One device's run and when it happened.
struct DeviceOutcome {
    DeviceRun run;
    std::string timestamp;  // its start, ISO 8601 UTC to the second
    std::int64_t micros = 0;
    std::string transcriptError;  // "FILE: reason" when its transcript could not be written whole
};

// Runs the plan on every device of the options, each on a connection of its
// own in a thread of its own, at most options.jobs at once; `base` holds what
// all devices share. Results come back in the options' device order.
std::vector<DeviceOutcome> RunFleet(const std::vector<PlanStep>& steps, const RunInputs& base,
                                    const RunOptions& options, RunPrinter& printer);

// The transcript file of a device under --out-dir: its name with anything
// but letters, digits, '.', '_' and '-' made '_', then ".jsonl".
std::string TranscriptFileName(const std::string& deviceName);

// The transcript file names of all devices under --out-dir, in device order:
// TranscriptFileName, made unique where two names map to the same file
// (letter case ignored, for file systems that ignore it) by "-2", "-3", ...
// before ".jsonl".
std::vector<std::string> TranscriptFileNames(const std::vector<Device>& devices);

// Each device's transcript path (--out or --out-dir), empty when none.
std::vector<std::string> TranscriptPaths(const RunOptions& options);

}  // namespace kyr
