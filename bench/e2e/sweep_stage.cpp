// A sweep step: from the moment the peer starts writing the answer to row k
// until the request for row k + 1 has fully arrived back at the peer. That is
// the console's own work per step plus one loopback trip each way; the same
// requests and answers between a bare client and the same kind of peer give the
// trips alone, so the difference is what the console itself adds. The console
// and the clients take turns, so a machine that slows down for a while slows
// all of them alike.
#include <QTcpSocket>

#include "e2e/clock.h"
#include "e2e/console_handle.h"
#include "e2e/event_wait.h"
#include "e2e/http_message.h"
#include "e2e/replay_peer.h"
#include "e2e/report.h"
#include "e2e/stages.h"

namespace kyr::bench {
namespace {

constexpr std::size_t kRows = 8;
// A fresh window takes some 100 sweeps to reach its steady pace.
constexpr int kWarmSweeps = 100;
constexpr int kTurns = 10;
constexpr int kSweepsPerTurn = 40;
constexpr int kTurnWarmSweeps = 5;  // after the others' turns, before the timed ones
constexpr double kStepCostTargetNs = 200e3;

// What one way of sweeping gave over its measured turns.
struct Samples {
    std::vector<double> sweeps;  // first request out to last answer in
    std::int64_t cpuNs = 0;      // this thread's CPU time over those sweeps
    std::vector<double> steps;   // from the peer's notes
    std::vector<bool> timed;     // per sweep done, warm-up or not
    double CpuPerAnswer() const {
        return sweeps.empty()
                   ? 0.0
                   : static_cast<double>(cpuNs) / (static_cast<double>(sweeps.size()) * kRows);
    }
};

// Steps of the timed ones of back-to-back eight-row sweeps that follow the
// first `skip` exchanges.
std::vector<double> StepsOf(const std::vector<Exchange>& exchanges, std::size_t skip,
                            const std::vector<bool>& timed) {
    std::vector<double> steps;
    for (std::size_t at = skip, sweep = 0; at + kRows <= exchanges.size(); at += kRows, ++sweep) {
        if (sweep >= timed.size() || !timed[sweep]) {
            continue;
        }
        for (std::size_t k = at; k + 1 < at + kRows; ++k) {
            steps.push_back(
                static_cast<double>(exchanges[k + 1].receivedAtNs - exchanges[k].answeredAtNs));
        }
    }
    return steps;
}

// The console window, logged in to its own replay peer, all rows selected.
class ConsoleRunner {
  public:
    ConsoleRunner(const BenchContext& context, const CapturedSweep& captured)
        : m_peer(ReplayOf(captured)), m_console(context.settingsPath) {
        m_ready = m_console.ConnectTo(m_peer.Port()) && m_console.LogIn();
        m_console.SelectAllRows();
    }
    bool Ready() const { return m_ready; }
    static constexpr std::size_t kLeadingExchanges = 1;  // the login
    ReplayPeer& Peer() { return m_peer; }
    bool Sweep(double& durationNs) {
        m_console.ClearArrivals();
        if (!m_console.SweepAllRows()) {
            return false;
        }
        durationNs = static_cast<double>(m_console.Arrivals().back().handledAtNs -
                                         m_console.LastClickAtNs());
        return true;
    }

  private:
    ReplayPeer m_peer;
    ConsoleHandle m_console;
    bool m_ready = false;
};

// The floor: a blocking socket that sends request k + 1 the moment answer k is in.
class PlainRunner {
  public:
    explicit PlainRunner(const CapturedSweep& captured)
        : m_captured(captured),
          m_peer(ReplayOf(captured)),
          m_client(PlainSocket::ConnectLoopback(m_peer.Port())) {
        ReceivedMessage answer;
        m_ready = m_client.SendAll(captured.loginRequest) &&
                  m_client.ReadMessage(5000, answer) == PlainSocket::ReadStatus::kMessage;
    }
    bool Ready() const { return m_ready; }
    static constexpr std::size_t kLeadingExchanges = 1;
    ReplayPeer& Peer() { return m_peer; }
    bool Sweep(double& durationNs) {
        ReceivedMessage answer;
        const std::int64_t start = NowNs();
        for (const std::string& request : m_captured.groomRequests) {
            if (!m_client.SendAll(request) ||
                m_client.ReadMessage(5000, answer) != PlainSocket::ReadStatus::kMessage) {
                return false;
            }
        }
        durationNs = static_cast<double>(answer.completedAtNs - start);
        return true;
    }

  private:
    const CapturedSweep& m_captured;
    ReplayPeer m_peer;
    PlainSocket m_client;
    bool m_ready = false;
};

// A minimal QTcpSocket client: Qt's event loop and socket, none of the console's work.
class QtRunner : public QObject {
  public:
    explicit QtRunner(const CapturedSweep& captured)
        : m_captured(captured), m_peer(ReplayOf(captured)) {
        connect(&m_socket, &QTcpSocket::readyRead, this, &QtRunner::OnReadyRead);
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), m_peer.Port());
        m_ready = m_socket.waitForConnected(3000);
    }
    bool Ready() const { return m_ready; }
    static constexpr std::size_t kLeadingExchanges = 0;
    ReplayPeer& Peer() { return m_peer; }
    bool Sweep(double& durationNs) {
        m_answered = 0;
        const std::int64_t start = NowNs();
        Send(0);
        const bool done = WaitUntil([this] { return m_answered == kRows; }, 5000);
        durationNs = static_cast<double>(m_lastAnswerNs - start);
        return done;
    }

  private:
    void Send(std::size_t row) {
        const std::string& request = m_captured.groomRequests[row];
        m_socket.write(request.data(), static_cast<qint64>(request.size()));
    }
    void OnReadyRead() {
        m_buffer += m_socket.readAll().toStdString();
        while (const auto length = CompleteMessageLength(m_buffer)) {
            m_buffer.erase(0, *length);
            if (++m_answered < kRows) {
                Send(m_answered);
            } else {
                m_lastAnswerNs = NowNs();
                Nudge();
            }
        }
    }

    const CapturedSweep& m_captured;
    ReplayPeer m_peer;
    QTcpSocket m_socket;
    std::string m_buffer;
    std::size_t m_answered = 0;
    std::int64_t m_lastAnswerNs = 0;
    bool m_ready = false;
};

template <typename Runner>
bool Turn(Runner& runner, int sweeps, bool timed, Samples& into) {
    const std::int64_t cpuStart = ThreadCpuNs();
    for (int i = 0; i < sweeps; ++i) {
        double duration = 0;
        if (!runner.Sweep(duration)) {
            return false;
        }
        into.timed.push_back(timed);
        if (timed) {
            into.sweeps.push_back(duration);
        }
    }
    if (timed) {
        into.cpuNs += ThreadCpuNs() - cpuStart;
    }
    return true;
}

// A turn: a few sweeps to warm up again after the others' turns, then the timed ones.
template <typename Runner>
bool TimedTurn(Runner& runner, Samples& into) {
    return Turn(runner, kTurnWarmSweeps, false, into) && Turn(runner, kSweepsPerTurn, true, into);
}

template <typename Runner>
void TakeSteps(Runner& runner, Samples& into) {
    into.steps = StepsOf(runner.Peer().TakeExchanges(), Runner::kLeadingExchanges, into.timed);
}

void Report(const Samples& console, const Samples& plain, const Samples& qt) {
    const double consoleStep = Median(console.steps);
    const double plainStep = Median(plain.steps);
    const double cost = consoleStep - plainStep;
    const double qtStep = Median(qt.steps);
    const double consoleP90 = Quantile(console.steps, 0.9);
    const double plainP90 = Quantile(plain.steps, 0.9);
    PrintRow({Cat({"Sweep step, median of ", std::to_string(console.steps.size())}),
              Micros(consoleStep), Cat({"plain socket ", Micros(plainStep)}),
              Cat({SignedMicros(cost), " console cost"}), "<= +200 us",
              Verdict(!console.steps.empty() && cost <= kStepCostTargetNs)});
    PrintRow({"Sweep step, 90th percentile", Micros(consoleP90),
              Cat({"plain socket ", Micros(plainP90)}), SignedMicros(consoleP90 - plainP90), "-",
              "-"});
    PrintRow({"Sweep step, bare QTcpSocket client (Qt's own floor)", Micros(qtStep),
              Cat({"plain socket ", Micros(plainStep)}), SignedMicros(qtStep - plainStep), "-",
              "-"});
    PrintRow({"Sweep step: console thread's CPU time per answer", Micros(console.CpuPerAnswer()),
              Cat({"plain socket ", Micros(plain.CpuPerAnswer())}),
              SignedMicros(console.CpuPerAnswer() - plain.CpuPerAnswer()), "-", "-"});
    PrintRow({"Eight-row sweep vs replay peer, median", Micros(Median(console.sweeps)),
              Cat({"plain socket ", Micros(Median(plain.sweeps))}),
              Times(Median(console.sweeps) / Median(plain.sweeps)), "-", "-"});
}

}  // namespace

void RunSweepStepStage(const BenchContext& context, const CapturedSweep& captured) {
    Progress("sweep step: console, plain socket and QTcpSocket clients against replay peers");
    ConsoleRunner console(context, captured);
    PlainRunner plain(captured);
    QtRunner qt(captured);
    if (!console.Ready() || !plain.Ready() || !qt.Ready()) {
        Progress("a sweep runner did not get going");
        return;
    }
    Samples consoleSamples, plainSamples, qtSamples;
    bool ok = Turn(console, kWarmSweeps, false, consoleSamples) &&
              Turn(plain, kWarmSweeps, false, plainSamples) &&
              Turn(qt, kWarmSweeps, false, qtSamples);
    const int turns = kTurns * context.repeats / 4 + 1;
    for (int turn = 0; ok && turn < turns; ++turn) {
        ok = TimedTurn(console, consoleSamples) && TimedTurn(plain, plainSamples) &&
             TimedTurn(qt, qtSamples);
    }
    if (!ok) {
        Progress("a sweep stalled");
        return;
    }
    TakeSteps(console, consoleSamples);
    TakeSteps(plain, plainSamples);
    TakeSteps(qt, qtSamples);
    Report(consoleSamples, plainSamples, qtSamples);
}

}  // namespace kyr::bench
