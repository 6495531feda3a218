// A whole eight-row sweep against kyr-sim, done four ways: by the console, by a
// bare blocking socket (what is left is kyr-sim's own time and the loopback),
// by the curl loop an engineer would script (one process per request), and by
// a keep-alive client in Python's standard library. All send the same requests,
// and they take turns, round by round.
#include "e2e/clock.h"
#include "e2e/console_handle.h"
#include "e2e/http_message.h"
#include "e2e/plain_socket.h"
#include "e2e/report.h"
#include "e2e/script_baselines.h"
#include "e2e/sim_process.h"
#include "e2e/stages.h"

namespace kyr::bench {
namespace {

// A fresh window takes some 100 sweeps to reach its steady pace (glyph and
// layout caches, its first repaints); the figures are that pace, the one an
// operator's session runs at.
constexpr int kWarmSweeps = 100;
constexpr int kRounds = 15;
constexpr int kSweepsPerRound = 12;
constexpr double kCurlTargetRatio = 20.0;

struct Results {
    std::vector<double> console, plain, curl, python, pythonScript;
};

bool ConsoleSweeps(ConsoleHandle& console, int count, std::vector<double>* into) {
    for (int i = 0; i < count; ++i) {
        console.ClearArrivals();
        if (!console.SweepAllRows()) {
            return false;
        }
        if (into != nullptr) {
            into->push_back(static_cast<double>(console.Arrivals().back().handledAtNs -
                                                console.LastClickAtNs()));
        }
    }
    return true;
}

// A blocking socket sending each request the moment the answer before it is in.
bool PlainSweeps(PlainSocket& client, const CapturedSweep& captured, int count,
                 std::vector<double>* into) {
    ReceivedMessage answer;
    for (int i = 0; i < count; ++i) {
        const std::int64_t start = NowNs();
        for (const std::string& request : captured.groomRequests) {
            if (!client.SendAll(request) ||
                client.ReadMessage(5000, answer) != PlainSocket::ReadStatus::kMessage) {
                return false;
            }
        }
        if (into != nullptr) {
            into->push_back(static_cast<double>(answer.completedAtNs - start));
        }
    }
    return true;
}

bool ScriptRuns(const BenchContext& context, std::uint16_t port, Results& results) {
    ScriptSweeps sweeps;
    if (!RunScriptSweeps(port, context.scratch, true, sweeps)) {
        return false;
    }
    results.curl.push_back(sweeps.curlNs);
    results.python.insert(results.python.end(), sweeps.pythonNs.begin(), sweeps.pythonNs.end());
    results.pythonScript.push_back(sweeps.pythonScriptNs);
    return true;
}

// One round against a kyr-sim of its own: where the scheduler puts the
// simulator beside the console changes a sweep's time by half on a virtual
// machine, so every round draws that anew and the medians span the draws.
bool RunRound(const BenchContext& context, const CapturedSweep& captured, Results& results) {
    SimProcess sim;
    if (!sim.Start()) {
        Progress("kyr-sim did not start");
        return false;
    }
    ConsoleHandle console(context.settingsPath);
    PlainSocket plain = PlainSocket::ConnectLoopback(sim.Port());
    if (!console.ConnectTo(sim.Port()) || !console.LogIn() || !plain.Valid()) {
        Progress("the console or the plain client did not get going against kyr-sim");
        return false;
    }
    console.SelectAllRows();
    const bool ok = ConsoleSweeps(console, kWarmSweeps, nullptr) &&
                    ConsoleSweeps(console, kSweepsPerRound, &results.console) &&
                    PlainSweeps(plain, captured, kWarmSweeps, nullptr) &&
                    PlainSweeps(plain, captured, kSweepsPerRound, &results.plain) &&
                    ScriptRuns(context, sim.Port(), results);
    if (!ok) {
        Progress("a sweep against kyr-sim stalled");
    }
    return ok;
}

void Report(const Results& results) {
    const double console = Median(results.console);
    const double curl = Median(results.curl);
    const double python = Median(results.python);
    const double pythonScript = Median(results.pythonScript);
    PrintRow({"Eight-row sweep vs kyr-sim (console), median", Micros(console),
              Cat({"plain socket ", Micros(Median(results.plain))}),
              Times(console / Median(results.plain)), "-", "-"});
    PrintRow({"  against the curl script (8 processes)", Micros(console), Millis(curl),
              Times(curl / console) + " faster", ">= 20x faster",
              Verdict(console > 0 && curl / console >= kCurlTargetRatio)});
    PrintRow({"  against Python http.client keep-alive", Micros(console), Micros(python),
              Times(python / console) + " faster", "faster",
              Verdict(console > 0 && console < python)});
    PrintRow({"  (Python script run, interpreter start to exit)", Micros(console),
              Millis(pythonScript), Times(pythonScript / console) + " faster", "-", "-"});
}

}  // namespace

void RunWholeSweepStage(const BenchContext& context, const CapturedSweep& captured) {
    Progress("whole sweep against kyr-sim: console, plain socket, curl script, Python client");
    WriteRequestBodies(context.scratch, captured.groomRequests);
    Results results;
    const int rounds = kRounds * context.repeats / 4 + 3;
    for (int round = 0; round < rounds; ++round) {
        if (!RunRound(context, captured, results)) {
            return;
        }
    }
    Report(results);
}

}  // namespace kyr::bench
