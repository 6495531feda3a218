#include "kyr/commands.h"

#include <iterator>

namespace kyr::cli {
namespace {

// A new subcommand is one more line here (and its RunXxx in commands.h).
const Command kCommands[] = {
    {"record", "forward a client to a device and record both directions", RunRecord},
    {"serve", "play a device from a transcript", RunServe},
    {"resend", "send a transcript's requests again and compare the answers", RunResend},
    {"diff", "compare two transcripts exchange by exchange", RunDiff},
    {"show", "print a transcript for a person", RunShow},
    {"run", "run a test plan against devices: pass or fail, JUnit", RunTestPlan},
    {"import", "turn a packet capture (pcap, pcapng) into a transcript", RunImport},
    {"export", "write a transcript as a HAR 1.2 log", RunExport},
    {"explore", "look for a device's faults: random request sequences against a model", RunExplore},
    {"junit", "merge the JUnit reports of a fleet's shards", RunJUnit},
    {"metrics", "merge the metrics files of a fleet's shards", RunMetricsCommand},
};

}  // namespace

const Command* Commands() {
    return kCommands;
}
int CommandCount() {
    return static_cast<int>(std::size(kCommands));
}

}  // namespace kyr::cli
