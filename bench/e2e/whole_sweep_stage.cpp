// A whole eight-row sweep against kyr-sim, done four ways: by the console, by a
// bare blocking socket (what is left is kyr-sim's own time and the loopback),
// by the curl loop an engineer would script (one process per request), and by
// a keep-alive client in Python's standard library. All send the same requests,
// and they take turns, round by round.
#include <QFileInfo>
#include <QProcess>
#include <fstream>

#include "e2e/clock.h"
#include "e2e/console_handle.h"
#include "e2e/http_message.h"
#include "e2e/plain_socket.h"
#include "e2e/report.h"
#include "e2e/sim_process.h"
#include "e2e/stages.h"
#include "e2e/tool_paths.h"

namespace kyr::bench {
namespace {

// A fresh window takes some 100 sweeps to reach its steady pace (glyph and
// layout caches, its first repaints); the figures are that pace, the one an
// operator's session runs at.
constexpr int kWarmSweeps = 100;
constexpr int kRounds = 15;
constexpr int kSweepsPerRound = 12;
constexpr int kPythonSweepsPerRun = 5;
constexpr double kCurlTargetRatio = 20.0;

struct Results {
    std::vector<double> console, plain, curl, python, pythonScript;
};

// req1.xml .. req8.xml: the bodies of the console's eight groom requests.
void WriteRequestBodies(const BenchContext& context, const CapturedSweep& captured) {
    for (std::size_t i = 0; i < captured.groomRequests.size(); ++i) {
        std::ofstream file(context.scratch / ("req" + std::to_string(i + 1) + ".xml"),
                           std::ios::binary);
        file << BodyOf(captured.groomRequests[i]);
    }
}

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

struct ScriptRun {
    double wallNs = 0;
    QString output;
    bool ok = false;
};

// Runs a program to its end (at most 60 s), timing it from start to exit.
ScriptRun RunTimed(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const std::int64_t start = NowNs();
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    const std::int64_t end = NowNs();
    if (!finished) {
        process.kill();
        process.waitForFinished(3000);
    }
    return {static_cast<double>(end - start), QString::fromUtf8(process.readAllStandardOutput()),
            finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0};
}

// Debian's own interpreter when there is one, not a version manager's shim
// that would add its own start-up to every run.
QString PythonProgram() {
    const QString system = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(system) ? system : QStringLiteral("python3");
}

QString PeerScript(const char* name) {
    return QString::fromUtf8(kPeersDir) + QLatin1Char('/') + QLatin1String(name);
}

// One run of each script: the curl loop, the Python client timing sweeps over
// its open connection, and the Python client doing one sweep, timed whole.
bool ScriptRuns(const BenchContext& context, std::uint16_t port, Results& results) {
    const QString portText = QString::number(port);
    const QString dir = QString::fromStdString(context.scratch.string());
    const ScriptRun curl =
        RunTimed(QStringLiteral("bash"), {PeerScript("curl_sweep.sh"), portText, dir});
    const ScriptRun timed = RunTimed(
        PythonProgram(),
        {PeerScript("keepalive_sweep.py"), portText, dir, QStringLiteral("--warm-sweeps"),
         QStringLiteral("1"), QStringLiteral("--sweeps"), QString::number(kPythonSweepsPerRun)});
    const ScriptRun whole =
        RunTimed(PythonProgram(), {PeerScript("keepalive_sweep.py"), portText, dir});
    if (!curl.ok || !timed.ok || !whole.ok) {
        Progress(!curl.ok ? "the curl sweep failed" : "the Python client failed");
        return false;
    }
    results.curl.push_back(curl.wallNs);
    for (const QString& line : timed.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        results.python.push_back(line.trimmed().toDouble() * 1e3);  // printed in microseconds
    }
    results.pythonScript.push_back(whole.wallNs);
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
    WriteRequestBodies(context, captured);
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
