// What keeping the session costs: the sweep step with the session recorder on
// (as the console always runs) and off, in alternating turns against the same
// replay peer; and the longest stall of the event loop while a 50 MB answer,
// a 4 MB binary answer and a 50 MB answer of random bytes arrive with the
// Exchanges window showing the newest record, in each of its views.
#include <QAction>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTimer>

#include "console/exchanges_window.h"
#include "console/session_recorder.h"
#include "e2e/clock.h"
#include "e2e/console_handle.h"
#include "e2e/event_wait.h"
#include "e2e/loop_watch.h"
#include "e2e/replay_peer.h"
#include "e2e/report.h"
#include "e2e/stages.h"

namespace kyr::bench {
namespace {

constexpr std::size_t kRows = 8;
constexpr int kWarmSweeps = 100;
constexpr int kTurns = 10;
constexpr int kSweepsPerTurn = 40;
constexpr double kDeafTargetNs = 30e6;

enum ViewTab { kRaw, kHex, kXml };
const char* const kTabNames[] = {"Raw", "Hex", "XML"};

// The console's steps in the exchanges of whole sweeps (request k + 1 in
// after answer k out).
void AddSteps(const std::vector<Exchange>& exchanges, std::vector<double>& steps) {
    for (std::size_t at = 0; at + kRows <= exchanges.size(); at += kRows) {
        for (std::size_t k = at; k + 1 < at + kRows; ++k) {
            steps.push_back(
                static_cast<double>(exchanges[k + 1].receivedAtNs - exchanges[k].answeredAtNs));
        }
    }
}

bool Sweeps(ConsoleHandle& console, int count) {
    for (int i = 0; i < count; ++i) {
        if (!console.SweepAllRows()) {
            return false;
        }
    }
    return true;
}

void StepsWithAndWithoutRecording(const BenchContext& context, const CapturedSweep& captured) {
    ReplayPeer peer(ReplayOf(captured));
    ConsoleHandle console(context.settingsPath);
    if (!console.ConnectTo(peer.Port()) || !console.LogIn()) {
        Progress("recording: the console did not log in");
        return;
    }
    console.SelectAllRows();
    SessionRecorder& recorder = console.Window().Recorder();
    if (!Sweeps(console, kWarmSweeps)) {
        return;
    }
    peer.TakeExchanges();
    std::vector<double> on, off;
    const int turns = kTurns * context.repeats / 4 + 1;
    for (int turn = 0; turn < 2 * turns; ++turn) {
        const bool recording = turn % 2 == 0;
        recorder.SetRecording(recording);
        if (!Sweeps(console, kSweepsPerTurn)) {
            Progress("recording: a sweep stalled");
            return;
        }
        AddSteps(peer.TakeExchanges(), recording ? on : off);
    }
    const double cost = Median(on) - Median(off);
    PrintRow({Cat({"Sweep step, session recorded, median of ", std::to_string(on.size())}),
              Micros(Median(on)), Cat({"not recorded ", Micros(Median(off))}),
              Cat({SignedMicros(cost), " recording cost"}), "-", "-"});
}

std::string Answer(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string XmlBody(std::size_t bytes) {
    std::string body = "<response id=\"G1000\" status=\"ok\">\r\n";
    while (body.size() < bytes) {
        body += "  <item name=\"padding\">0123456789abcdef0123456789abcdef</item>\r\n";
    }
    return body + "</response>\r\n";
}

std::string BinaryBody(std::size_t bytes) {
    std::string body(bytes, '\0');
    QRandomGenerator generator(1234);
    for (char& c : body) {
        c = static_cast<char>(generator.bounded(256));
    }
    return body;
}

// The longest stall while the answer comes in and the window shows the newest record.
void BigAnswerShown(const BenchContext& context, const std::string& label,
                    const std::string& answer, ViewTab tab) {
    ReplayPeer peer([&answer](const std::string&) { return answer; });
    ConsoleHandle console(context.settingsPath);
    if (!console.ConnectTo(peer.Port())) {
        return;
    }
    console.Window().findChild<QAction*>(QStringLiteral("actExchanges"))->trigger();
    auto* window = console.Window().findChild<ExchangesWindow*>(QStringLiteral("frmExchanges"));
    window->findChild<QTabWidget*>(QStringLiteral("tabExchangeViews"))->setCurrentIndex(tab);
    const SessionStore& store = console.Window().Recorder().Store();
    QTimer follow;  // an engineer clicking the newest record now and then
    QObject::connect(&follow, &QTimer::timeout, [&] {
        if (!store.Empty()) {
            window->SelectRecord(store.Size() - 1);
        }
    });
    follow.start(50);
    LoopWatch watch;
    watch.Start();
    const bool shown = console.LogIn(static_cast<qsizetype>(answer.size()), 60000);
    Pause(300);
    watch.Stop();
    PrintRow({Cat({"Longest event-loop stall, ", label, " shown in the Exchanges window, ",
                   kTabNames[tab], " view"}),
              Millis(watch.LongestGapNs()),
              Cat({"longest busy stretch (thread CPU) ", Millis(watch.LongestBusyNs())}), "-",
              "<= 30 ms", Verdict(shown && watch.LongestGapNs() <= kDeafTargetNs)});
}

}  // namespace

void RunRecordingStage(const BenchContext& context, const CapturedSweep& captured) {
    Progress("recording: sweep steps with and without the session recorder");
    StepsWithAndWithoutRecording(context, captured);
    Progress("recording: big answers with the Exchanges window open");
    const std::string xml = Answer(XmlBody(50'000'000));
    const std::string binary = Answer(BinaryBody(4'000'000));
    const std::string random = Answer(BinaryBody(50'000'000));
    for (const ViewTab tab : {kRaw, kHex, kXml}) {
        BigAnswerShown(context, "50 MB answer", xml, tab);
        BigAnswerShown(context, "4 MB binary answer", binary, tab);
        BigAnswerShown(context, "50 MB answer of random bytes", random, tab);
    }
}

}  // namespace kyr::bench
