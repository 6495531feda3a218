// Memory of the console in a process of its own (kyr-console-probe), so the
// benchmark's own buffers do not count: the peak after one 10 MB and one 100 MB
// answer from kyr-sim, and the resident set before and after 1,000 sweeps
// against kyr-sim with the session store filling, and after 1,000 and 5,000
// with it full.
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include "e2e/report.h"
#include "e2e/sim_process.h"
#include "e2e/stages.h"
#include "e2e/tool_paths.h"

namespace kyr::bench {
namespace {

constexpr qint64 kMegabyte = qint64(1) << 20;
// The 100 MB answer may take at most three times its size over the idle console.
constexpr double kHugeAnswerFactor = 3.0;
constexpr int kSweeps = 1000;
// With the store full: as many again five times over, to show the figure
// stays flat rather than creeping slower than the tolerance.
constexpr int kSweepsAtBound = 5000;
// Allocator noise, far below what any leak per request would add over 8,000
// requests (a 16-byte leak alone would be 125 kB).
constexpr double kGrowthToleranceKb = 64;

QMap<QString, qint64> RunProbe(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromUtf8(kProbePath), arguments);
    QMap<QString, qint64> values;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(3000);
        return values;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2) {
            values.insert(QString::fromUtf8(parts[0]), parts[1].toLongLong());
        }
    }
    return values;
}

void BigAnswerPeak(const BenchContext& context, std::int64_t barePeakKb, qint64 megabytes) {
    const qint64 bytes = megabytes * kMegabyte;
    SimProcess sim;
    if (!sim.Start({QStringLiteral("--body-bytes"), QString::number(bytes)})) {
        Progress("kyr-sim did not start");
        return;
    }
    const auto values =
        RunProbe({QString::fromStdString(context.settingsPath.string()), QStringLiteral("answer"),
                  QString::number(sim.Port()), QString::number(bytes)});
    const double peak = static_cast<double>(values.value(QStringLiteral("hwm"), -1));
    const double idle = static_cast<double>(values.value(QStringLiteral("idle_hwm"), -1));
    const std::string size = std::to_string(megabytes);
    PrintRow({Cat({"Memory: peak RSS after a ", size, " MB answer"}), Megabytes(peak),
              Cat({"bare Qt window ", Megabytes(static_cast<double>(barePeakKb))}),
              SignedMegabytes(peak - static_cast<double>(barePeakKb)), "-", "-"});
    const double allowanceKb = kHugeAnswerFactor * static_cast<double>(bytes) / 1024.0;
    const bool huge = megabytes >= 100;
    PrintRow({Cat({"  the same over the idle console (", size, " MB answer)"}), Megabytes(peak),
              Cat({"idle console ", Megabytes(idle)}),
              Cat({SignedMegabytes(peak - idle), ", ",
                   Times((peak - idle) * 1024.0 / static_cast<double>(bytes)), " the answer"}),
              huge ? "<= 3x the answer" : "-",
              huge ? Verdict(peak > 0 && idle > 0 && peak - idle <= allowanceKb) : "-"});
}

std::string Kilobytes(double kb) {
    char text[64];
    std::snprintf(text, sizeof text, "%+.0f kB", kb);
    return text;
}

// CPU time of every thread of a process so far (utime + stime), in microseconds.
std::int64_t ProcessCpuUs(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray stat = file.readAll();
    // After the command's name in parentheses: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return -1;
    }
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    return ticks * 1'000'000 / sysconf(_SC_CLK_TCK);
}

// CPU per exchange in sweeps, every thread of the console process, against
// kyr-sim's own CPU per exchange over the same run as the yardstick.
void CpuPerExchange(const QMap<QString, qint64>& kept) {
    const double sweeps = kSweeps;
    const double measured = static_cast<double>(kept.value(QStringLiteral("cpu_us_after"), -1) -
                                                kept.value(QStringLiteral("cpu_us_before"), 0));
    const double whole = static_cast<double>(kept.value(QStringLiteral("cpu_us_after"), -1) -
                                             kept.value(QStringLiteral("cpu_us_start"), 0));
    const double sim = static_cast<double>(kept.value(QStringLiteral("sim_cpu_us"), -1));
    const double requests = sweeps * 8;
    const double wholeRequests = (sweeps + 100) * 8 + 1;  // and the warm-up sweeps and login
    const double perExchange = measured / requests;
    PrintRow({Cat({"CPU per exchange in ", std::to_string(kSweeps),
                   " sweeps vs kyr-sim (another process), all console threads"}),
              Micros(perExchange * 1000), "-", "-", "<= 100 us", Verdict(perExchange <= 100)});
    PrintRow({"  the same over the whole run (connect, login, warm-up and sweeps)",
              Micros(whole / wholeRequests * 1000),
              Cat({"kyr-sim's own ", Micros(sim / wholeRequests * 1000)}),
              Cat({Times(whole / sim), " kyr-sim's"}), "-", "-"});
}

QMap<QString, qint64> SweepProbe(const BenchContext& context, bool full) {
    SimProcess sim;
    if (!sim.Start()) {
        Progress("kyr-sim did not start");
        return {};
    }
    QStringList arguments = {QString::fromStdString(context.settingsPath.string()),
                             QStringLiteral("sweeps"), QString::number(sim.Port()),
                             QString::number(full ? kSweepsAtBound : kSweeps)};
    if (full) {
        arguments.append(QStringLiteral("full"));
    }
    const std::int64_t simCpuBefore = ProcessCpuUs(sim.Pid());
    auto values = RunProbe(arguments);
    values.insert(QStringLiteral("sim_cpu_us"), ProcessCpuUs(sim.Pid()) - simCpuBefore);
    std::string notes;
    for (auto at = values.begin(); at != values.end(); ++at) {
        notes += Cat({" ", at.key().toStdString(), "=", std::to_string(at.value())});
    }
    Progress(Cat({"  console probe, sweeps", full ? " with the store full:" : ":", notes}));
    return values;
}

// The console keeps the session (every request and answer) in a bounded
// store, so its memory grows with the sweeps until the store is full, and
// must stay flat from then on.
void SweepGrowth(const BenchContext& context) {
    const auto kept = SweepProbe(context, false);
    CpuPerExchange(kept);
    const double before = static_cast<double>(kept.value(QStringLiteral("rss_before"), -1));
    const double after = static_cast<double>(kept.value(QStringLiteral("rss_after"), -1));
    const double added = static_cast<double>(kept.value(QStringLiteral("records_after"), 0) -
                                             kept.value(QStringLiteral("store_records"), 0));
    PrintRow(
        {"Memory: RSS over 1,000 sweeps vs kyr-sim (8,000 requests), session kept",
         Cat({Megabytes(after), " after"}), Cat({Megabytes(before), " before"}),
         Cat({Kilobytes(after - before), ", ",
              std::to_string(static_cast<int>(added > 0 ? (after - before) * 1024 / added : 0)),
              " B per record kept"}),
         "-", "-"});

    const auto full = SweepProbe(context, true);
    const double warm = static_cast<double>(full.value(QStringLiteral("rss_warm"), -1));
    const double atBound = static_cast<double>(full.value(QStringLiteral("rss_before"), -1));
    const double later = static_cast<double>(full.value(QStringLiteral("rss_1000"), -1));
    const double latest = static_cast<double>(full.value(QStringLiteral("rss_after"), -1));
    const qint64 records = full.value(QStringLiteral("store_records"), 0);
    const qint64 storeKb = full.value(QStringLiteral("store_kb"), 0);
    const bool reached = full.value(QStringLiteral("store_dropped"), 0) > 0;
    PrintRow({Cat({"Memory: session store at its default bound (", std::to_string(records),
                   " records of sweeps)"}),
              Megabytes(atBound), Cat({"after 100 sweeps ", Megabytes(warm)}),
              Cat({SignedMegabytes(atBound - warm), " for the store (its texts ",
                   Megabytes(static_cast<double>(storeKb)), ")"}),
              "-", reached ? "-" : "NO (bound not reached)"});
    PrintRow(
        {"Memory: RSS over 1,000 more sweeps with the store at its bound",
         Cat({Megabytes(later), " after"}), Cat({Megabytes(atBound), " before"}),
         Kilobytes(later - atBound), "no growth (<= 64 kB)",
         Verdict(reached && atBound > 0 && later > 0 && later - atBound <= kGrowthToleranceKb)});
    PrintRow(
        {"Memory: RSS over 5,000 more sweeps with the store at its bound",
         Cat({Megabytes(latest), " after"}), Cat({Megabytes(atBound), " before"}),
         Kilobytes(latest - atBound), "no growth (<= 64 kB)",
         Verdict(reached && atBound > 0 && latest > 0 && latest - atBound <= kGrowthToleranceKb)});
}

}  // namespace

void RunMemoryStage(const BenchContext& context, std::int64_t barePeakKb) {
    Progress(
        "memory: a 10 MB and a 100 MB answer, then 1,000 sweeps, then 5,000 with the store "
        "full, each in a console process of its own");
    BigAnswerPeak(context, barePeakKb, 10);
    BigAnswerPeak(context, barePeakKb, 100);
    SweepGrowth(context);
}

}  // namespace kyr::bench
