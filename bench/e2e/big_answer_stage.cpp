// A 1 MB, a 10 MB and a 100 MB answer (kyr-sim's own padded login answer, one long line)
// from the peer's first byte out to the RX pane painted with the last arrival,
// with a 1 ms timer on the same event loop noting the longest stall.
#include <QPlainTextEdit>
#include <memory>

#include "e2e/clock.h"
#include "e2e/console_handle.h"
#include "e2e/event_wait.h"
#include "e2e/first_paint.h"
#include "e2e/loop_watch.h"
#include "e2e/replay_peer.h"
#include "e2e/report.h"
#include "e2e/sim_process.h"
#include "e2e/stages.h"

namespace kyr::bench {
namespace {

constexpr int kRuns = 7;
constexpr int kHugeRuns = 3;  // a 100 MB answer takes a second or so each time

// What an answer of one size is held to; 0 where nothing is.
struct BigCase {
    const char* label;
    qint64 bytes;
    double shownTargetNs;
    double stallTargetNs;
};
constexpr BigCase kCases[] = {
    {"1 MB", qint64(1) << 20, 0, 0},
    {"10 MB", qint64(10) << 20, 250e6, 250e6},
    {"100 MB", qint64(100) << 20, 0, 100e6},
};

struct BigRun {
    double shownNs = 0;  // peer's first byte out to the pane painted
    double heldNs = 0;   // peer's first byte out to the last arrival handled
    double longestGapNs = 0;
    std::size_t pieces = 0;
};

// kyr-sim's answer to the console's login when every body is padded to `bytes`.
std::string PaddedLoginAnswer(const CapturedSweep& captured, qint64 bytes) {
    SimProcess sim;
    if (!sim.Start({QStringLiteral("--body-bytes"), QString::number(bytes)})) {
        return {};
    }
    PlainSocket client = PlainSocket::ConnectLoopback(sim.Port());
    ReceivedMessage answer;
    client.SendAll(captured.loginRequest);
    return client.ReadMessage(10000, answer) == PlainSocket::ReadStatus::kMessage ? answer.bytes
                                                                                  : std::string();
}

bool OneRun(ConsoleHandle& console, ReplayPeer& peer, qsizetype size, BigRun& run) {
    LoopWatch watch;
    // Shared: a paint that comes only after a timeout must not write to a gone frame.
    const auto paintedAt = std::make_shared<std::int64_t>(0);
    const std::size_t first = console.Arrivals().size();
    console.SetArrivalHook([&] {
        if (console.BytesSince(first) == size) {
            AfterNextPaint(console.RxPane()->viewport(), [paintedAt] {
                *paintedAt = NowNs();
                Nudge();
            });
        }
    });
    watch.Start();
    const bool shown =
        console.LogIn(size, 30000) && WaitUntil([&] { return *paintedAt != 0; }, 30000);
    Pause(100);  // a stall right after the paint still counts
    watch.Stop();
    console.SetArrivalHook({});
    const auto exchanges = peer.TakeExchanges();
    if (!shown || exchanges.empty()) {
        return false;
    }
    const std::int64_t start = exchanges.back().answeredAtNs;
    run = {static_cast<double>(*paintedAt - start),
           static_cast<double>(console.Arrivals().back().handledAtNs - start), watch.LongestGapNs(),
           console.Arrivals().size() - first};
    return true;
}

std::vector<BigRun> MeasureBigAnswer(const BenchContext& context, const std::string& answer,
                                     int count) {
    ReplayPeer peer([&answer](const std::string&) { return answer; });
    ConsoleHandle console(context.settingsPath);
    std::vector<BigRun> runs;
    if (!console.ConnectTo(peer.Port())) {
        return runs;
    }
    for (int i = 0; i < count; ++i) {
        BigRun run;
        if (!OneRun(console, peer, static_cast<qsizetype>(answer.size()), run)) {
            Progress("a big answer was not shown in time");
            break;
        }
        runs.push_back(run);
    }
    return runs;
}

std::string TargetText(double targetNs) {
    return targetNs > 0 ? Cat({"<= ", std::to_string(static_cast<int>(targetNs / 1e6)), " ms"})
                        : std::string("-");
}

std::string VerdictFor(double targetNs, bool any, double valueNs) {
    return targetNs > 0 ? Verdict(any && valueNs <= targetNs) : std::string("-");
}

void Report(const BigCase& big, const std::vector<BigRun>& runs) {
    std::vector<double> shown, held, gaps, pieces;
    for (const BigRun& run : runs) {
        shown.push_back(run.shownNs);
        held.push_back(run.heldNs);
        gaps.push_back(run.longestGapNs);
        pieces.push_back(static_cast<double>(run.pieces));
    }
    PrintRow({Cat({big.label, " answer shown in the RX pane, median"}), Millis(Median(shown)),
              Cat({"handled ", Millis(Median(held)), ", ",
                   std::to_string(static_cast<int>(Median(pieces))), " arrivals"}),
              "-", TargetText(big.shownTargetNs),
              VerdictFor(big.shownTargetNs, !runs.empty(), Median(shown))});
    PrintRow({Cat({big.label, " answer: longest event-loop stall, worst of ",
                   std::to_string(runs.size())}),
              Millis(MaxOf(gaps)), Cat({"median ", Millis(Median(gaps))}), "-",
              TargetText(big.stallTargetNs),
              VerdictFor(big.stallTargetNs, !runs.empty(), MaxOf(gaps))});
}

}  // namespace

void RunBigAnswerStage(const BenchContext& context, const CapturedSweep& captured) {
    for (const BigCase& big : kCases) {
        Progress(Cat({"big answer: ", big.label}));
        const std::string answer = PaddedLoginAnswer(captured, big.bytes);
        if (answer.empty()) {
            Progress("kyr-sim gave no padded answer");
            continue;
        }
        const int count =
            big.bytes > (qint64(10) << 20) ? kHugeRuns : kRuns * context.repeats / 4 + 2;
        Report(big, MeasureBigAnswer(context, answer, count));
    }
}

}  // namespace kyr::bench
