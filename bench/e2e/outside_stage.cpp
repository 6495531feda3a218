// The console against a device in another process, timed on the device's side:
// the peer notes when each request arrives, on the clock every process shares.
// From one request of a sweep to the next is the peer's turnaround, the answer's
// trip, the console's handling of the answer and the next request's trip; a
// minimal client (a blocking socket sending the next request the moment the
// answer is in) against the same peer in the same run takes the same trips and
// turnaround, so the difference of the two medians is the console's own cost
// per step. Two peers: a Python keep-alive answerer that answers after a
// turnaround of 100-200 us, as a script would, and kyr-sim. Every run starts
// its own peer and window, so where the scheduler puts them is drawn anew.
#include <algorithm>
#include <fstream>

#include "e2e/clock.h"
#include "e2e/console_handle.h"
#include "e2e/plain_socket.h"
#include "e2e/report.h"
#include "e2e/script_baselines.h"
#include "e2e/stages.h"
#include "e2e/stamping_peer.h"

namespace kyr::bench {
namespace {

constexpr std::size_t kRows = 8;
// A fresh window takes some 100 sweeps to reach its steady pace.
constexpr int kWarmSweeps = 100;
constexpr int kTurns = 4;
constexpr int kSweepsPerTurn = 10;
constexpr int kTurnWarmSweeps = 2;
constexpr int kRuns = 10;
constexpr double kStepCostTargetNs = 75e3;
constexpr double kRunShareToMeet = 0.8;  // 8 of 10 runs
constexpr double kCurlTargetRatio = 50.0;

// When one sweep ran, on the bench's clock: every arrival of it lies inside.
struct Window {
    std::int64_t startNs;
    std::int64_t endNs;
};

struct Session {
    std::string sid;
    std::string manager;
};

// The value of the first name="..." in text.
std::string AttributeValue(const std::string& text, const std::string& name) {
    const std::string key = name + "=\"";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t from = at + key.size();
    return text.substr(from, text.find('"', from) - from);
}

Session SessionOf(const std::string& loginAnswer) {
    return {AttributeValue(loginAnswer, "sid"), AttributeValue(loginAnswer, "manager-id")};
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// A captured request moved to another session, its length set anew.
std::string Rebound(const std::string& request, const Session& from, const Session& to) {
    const std::size_t headEnd = request.find("\r\n\r\n");
    std::string head = request.substr(0, headEnd);
    std::string body = request.substr(headEnd + 4);
    ReplaceAll(body, "sid=\"" + from.sid + "\"", "sid=\"" + to.sid + "\"");
    ReplaceAll(body, "<manager id=\"" + from.manager + "\"", "<manager id=\"" + to.manager + "\"");
    const std::string key = "Content-Length: ";
    const std::size_t at = head.find(key) + key.size();
    head.replace(at, head.find("\r\n", at) - at, std::to_string(body.size()));
    return head + "\r\n\r\n" + body;
}

// Request-to-next-request intervals of the sweeps whose eight arrivals all lie
// inside their windows.
std::vector<double> StepsIn(const std::vector<std::int64_t>& arrivals,
                            const std::vector<Window>& windows) {
    std::vector<double> steps;
    for (const Window& window : windows) {
        const auto first = std::lower_bound(arrivals.begin(), arrivals.end(), window.startNs);
        const auto last = std::upper_bound(first, arrivals.end(), window.endNs);
        if (last - first != static_cast<std::ptrdiff_t>(kRows)) {
            continue;
        }
        for (auto at = first; at + 1 != last; ++at) {
            steps.push_back(static_cast<double>(*(at + 1) - *at));
        }
    }
    return steps;
}

// What one run gave.
struct RunFigures {
    double consoleStep = 0, plainStep = 0;  // medians, on the peer's clock
    double consoleSweep = 0, plainSweep = 0, curl = 0, python = 0;
};

// The console and the minimal client, both logged in to one peer.
class Sweepers {
  public:
    Sweepers(const BenchContext& context, const CapturedSweep& captured, std::uint16_t port)
        : m_console(context.settingsPath), m_plain(PlainSocket::ConnectLoopback(port)) {
        ReceivedMessage answer;
        m_ready = m_console.ConnectTo(port) && m_console.LogIn() && m_plain.Valid() &&
                  m_plain.SendAll(captured.loginRequest) &&
                  m_plain.ReadMessage(5000, answer) == PlainSocket::ReadStatus::kMessage;
        const Session captureSession = SessionOf(captured.loginAnswer);
        const Session plainSession = SessionOf(answer.bytes);
        for (const std::string& request : captured.groomRequests) {
            m_requests.push_back(Rebound(request, captureSession, plainSession));
        }
        m_console.SelectAllRows();
    }
    bool Ready() const { return m_ready; }
    const std::vector<std::string>& PlainRequests() const { return m_requests; }

    bool ConsoleSweeps(int count, std::vector<Window>* windows, std::vector<double>* sweeps) {
        for (int i = 0; i < count; ++i) {
            m_console.ClearArrivals();
            if (!m_console.SweepAllRows()) {
                return false;
            }
            const std::int64_t end = m_console.Arrivals().back().handledAtNs;
            if (windows != nullptr) {
                windows->push_back({m_console.LastClickAtNs(), end});
                sweeps->push_back(static_cast<double>(end - m_console.LastClickAtNs()));
            }
        }
        return true;
    }

    bool PlainSweeps(int count, std::vector<Window>* windows, std::vector<double>* sweeps) {
        ReceivedMessage answer;
        for (int i = 0; i < count; ++i) {
            const std::int64_t start = NowNs();
            for (const std::string& request : m_requests) {
                if (!m_plain.SendAll(request) ||
                    m_plain.ReadMessage(5000, answer) != PlainSocket::ReadStatus::kMessage) {
                    return false;
                }
            }
            if (windows != nullptr) {
                windows->push_back({start, answer.completedAtNs});
                sweeps->push_back(static_cast<double>(answer.completedAtNs - start));
            }
        }
        return true;
    }

  private:
    ConsoleHandle m_console;
    PlainSocket m_plain;
    std::vector<std::string> m_requests;
    bool m_ready = false;
};

void WriteAnswers(const std::filesystem::path& folder, const CapturedSweep& captured) {
    std::ofstream(folder / "login.http", std::ios::binary) << captured.loginAnswer;
    for (std::size_t i = 0; i < captured.groomAnswers.size(); ++i) {
        std::ofstream(folder / ("answer" + std::to_string(i + 1) + ".http"), std::ios::binary)
            << captured.groomAnswers[i];
    }
}

bool RunOnce(const BenchContext& context, const CapturedSweep& captured, StampingPeer::Kind kind,
             RunFigures& figures) {
    const std::filesystem::path folder = context.scratch / "outside";
    StampingPeer peer;
    if (!peer.Start(kind, folder)) {
        Progress("the peer process did not start");
        return false;
    }
    std::vector<Window> consoleWindows, plainWindows;
    std::vector<double> consoleSweeps, plainSweeps;
    ScriptSweeps scripts;
    {
        Sweepers sweepers(context, captured, peer.Port());
        bool ok = sweepers.Ready() && sweepers.ConsoleSweeps(kWarmSweeps, nullptr, nullptr) &&
                  sweepers.PlainSweeps(kWarmSweeps, nullptr, nullptr);
        for (int turn = 0; ok && turn < kTurns; ++turn) {
            ok = sweepers.ConsoleSweeps(kTurnWarmSweeps, nullptr, nullptr) &&
                 sweepers.ConsoleSweeps(kSweepsPerTurn, &consoleWindows, &consoleSweeps) &&
                 sweepers.PlainSweeps(kTurnWarmSweeps, nullptr, nullptr) &&
                 sweepers.PlainSweeps(kSweepsPerTurn, &plainWindows, &plainSweeps);
        }
        if (!ok) {
            Progress("the console or the minimal client stalled against the peer process");
            return false;
        }
        WriteRequestBodies(folder, sweepers.PlainRequests());
        if (!RunScriptSweeps(peer.Port(), folder, false, scripts)) {
            return false;
        }
    }
    // The console, the minimal client, eight curl processes and one Python client.
    constexpr int kConnections = 2 + static_cast<int>(kRows) + 1;
    const std::vector<std::int64_t> arrivals = peer.Arrivals(kConnections, 10000);
    const std::vector<double> consoleSteps = StepsIn(arrivals, consoleWindows);
    const std::vector<double> plainSteps = StepsIn(arrivals, plainWindows);
    if (consoleSteps.empty() || plainSteps.empty()) {
        Progress("the peer's time stamps did not match the sweeps");
        return false;
    }
    figures = {Median(consoleSteps), Median(plainSteps), Median(consoleSweeps),
               Median(plainSweeps),  scripts.curlNs,     Median(scripts.pythonNs)};
    return true;
}

template <typename Field>
std::vector<double> Each(const std::vector<RunFigures>& runs, Field field) {
    std::vector<double> values;
    for (const RunFigures& run : runs) {
        values.push_back(field(run));
    }
    return values;
}

void Report(const char* peerName, const std::vector<RunFigures>& runs) {
    const std::vector<double> costs =
        Each(runs, [](const RunFigures& run) { return run.consoleStep - run.plainStep; });
    const auto met = std::count_if(costs.begin(), costs.end(),
                                   [](double cost) { return cost <= kStepCostTargetNs; });
    const auto needed = static_cast<long>(kRunShareToMeet * static_cast<double>(runs.size()) + 0.5);
    const std::string runCount = std::to_string(runs.size());
    std::string perRun;
    for (const double cost : costs) {
        if (!perRun.empty()) {
            perRun += ' ';
        }
        perRun += std::to_string(static_cast<int>(cost / 1e3 + 0.5));
    }
    const double console = Median(Each(runs, [](const RunFigures& r) { return r.consoleStep; }));
    const double plain = Median(Each(runs, [](const RunFigures& r) { return r.plainStep; }));
    PrintRow({Cat({"Outside, ", peerName, ": console step on the device's clock, median of ",
                   runCount, " runs"}),
              Micros(console), Cat({"minimal client ", Micros(plain)}),
              Cat({SignedMicros(Median(costs)), " console cost; ", std::to_string(met), " of ",
                   runCount, " runs <= +75 us"}),
              Cat({"<= +75 us in ", std::to_string(needed), " of ", runCount, " runs"}),
              Verdict(met >= needed)});
    PrintRow({"  console cost per run (us)", perRun, "-", "-", "-", "-"});
    const double sweep = Median(Each(runs, [](const RunFigures& r) { return r.consoleSweep; }));
    const double plainSweep = Median(Each(runs, [](const RunFigures& r) { return r.plainSweep; }));
    const double curl = Median(Each(runs, [](const RunFigures& r) { return r.curl; }));
    const double python = Median(Each(runs, [](const RunFigures& r) { return r.python; }));
    PrintRow({"  eight-row sweep, median of runs", Micros(sweep),
              Cat({"minimal client ", Micros(plainSweep)}), Times(sweep / plainSweep), "-", "-"});
    PrintRow({"  against the curl script (8 processes)", Micros(sweep), Millis(curl),
              Times(curl / sweep) + " faster", ">= 50x faster",
              Verdict(sweep > 0 && curl / sweep >= kCurlTargetRatio)});
    PrintRow({"  against Python http.client keep-alive", Micros(sweep), Micros(python),
              Times(python / sweep) + " faster", "faster", Verdict(sweep > 0 && sweep < python)});
}

void RunAgainst(const BenchContext& context, const CapturedSweep& captured, StampingPeer::Kind kind,
                const char* peerName) {
    std::vector<RunFigures> runs;
    const int count = context.repeats == 1 ? 3 : kRuns;
    for (int run = 0; run < count; ++run) {
        RunFigures figures;
        if (!RunOnce(context, captured, kind, figures)) {
            return;
        }
        Progress(Cat({"  ", peerName, " run ", std::to_string(run + 1), ": console step ",
                      Micros(figures.consoleStep), ", minimal client ", Micros(figures.plainStep),
                      ", sweep ", Micros(figures.consoleSweep)}));
        runs.push_back(figures);
    }
    Report(peerName, runs);
}

}  // namespace

void RunOutsideStage(const BenchContext& context, const CapturedSweep& captured) {
    Progress("outside: the console against peers in other processes, timed on their side");
    std::filesystem::create_directories(context.scratch / "outside");
    WriteAnswers(context.scratch / "outside", captured);
    RunAgainst(context, captured, StampingPeer::Kind::kPythonAnswerer,
               "Python answerer (100-200 us turnaround)");
    RunAgainst(context, captured, StampingPeer::Kind::kSim, "kyr-sim");
}

}  // namespace kyr::bench
