// The console as kyr-console starts it, with reports added for the benchmark:
// when the window has been painted, when the first status poll has run, and
// how much memory the process took. Extra modes drive the console further
// before reporting memory.
//
//   kyr-console-probe SETTINGS                      startup figures
//   kyr-console-probe SETTINGS answer PORT BYTES    peak memory after one big answer
//   kyr-console-probe SETTINGS sweeps PORT COUNT    resident memory around COUNT sweeps
//   kyr-console-probe SETTINGS sweeps PORT COUNT full   the same once the session store is full
#include <malloc.h>
#include <sys/resource.h>
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>

#include "console/main_window.h"
#include "console/session_recorder.h"
#include "console/startup_style.h"
#include "e2e/console_handle.h"
#include "e2e/event_wait.h"
#include "e2e/first_paint.h"
#include "e2e/probe_report.h"
#include "e2e/proc_status.h"

namespace {

using namespace kyr::bench;

constexpr int kWarmSweeps = 100;
constexpr int kReportEvery = 1000;  // sweeps between two notes of the resident set

// Exactly kyr-console's main(), plus the reports.
int Startup(const std::filesystem::path& settings) {
    ReportMoment("app");
    kyr::MainWindow window(settings);
    ReportMoment("built");
    AfterNextPaint(&window, [] { ReportMoment("shown"); });
    auto* poll = window.findChild<QTimer*>(QStringLiteral("timeStat"));
    // Connected after the console's own handler: runs once the poll is done.
    QObject::connect(poll, &QTimer::timeout, &window, [] {
        ReportMoment("poll");
        ReportPeakMemory("hwm");
        QCoreApplication::quit();
    });
    window.show();
    return QApplication::exec();
}

int BigAnswer(const std::filesystem::path& settings, std::uint16_t port, qsizetype bytes) {
    ConsoleHandle console(settings);
    if (!console.ConnectTo(port)) {
        return 1;
    }
    ReportPeakMemory("idle_hwm");  // the console up and connected, before the answer
    if (!console.LogIn(bytes, 30000)) {
        return 1;
    }
    Pause(200);  // the pane's repaint and whatever else follows the arrival
    ReportPeakMemory("hwm");
    return 0;
}

// CPU time of every thread of this process so far, in microseconds.
std::int64_t CpuUs() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto us = [](const timeval& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000 + t.tv_usec;
    };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

void ReportStore(const kyr::SessionStore& store) {
    ReportValue("store_records", static_cast<std::int64_t>(store.Size()));
    ReportValue("store_kb", static_cast<std::int64_t>(store.Bytes() / 1024));
    ReportValue("store_dropped", static_cast<std::int64_t>(store.Dropped()));
}

// What the allocator holds: in use by the program, and taken from the system.
void ReportHeap(const std::string& when) {
    const struct mallinfo2 info = mallinfo2();
    ReportValue("heap_used_" + when,
                static_cast<std::int64_t>((info.uordblks + info.hblkhd) / 1024));
    ReportValue("heap_free_" + when, static_cast<std::int64_t>(info.fordblks / 1024));
}

bool SweepTimes(ConsoleHandle& console, int count) {
    for (int i = 0; i < count; ++i) {
        console.ClearArrivals();
        if (!console.SweepAllRows()) {
            return false;
        }
    }
    return true;
}

// COUNT sweeps after the warm-up ones, the session kept as the console keeps
// it. With "full", sweeps first go on until the session store is at its
// bound and drops its oldest records; then COUNT more.
int Sweeps(const std::filesystem::path& settings, std::uint16_t port, int count, bool full) {
    ReportValue("cpu_us_start", CpuUs());
    ConsoleHandle console(settings);
    if (!console.ConnectTo(port) || !console.LogIn()) {
        return 1;
    }
    console.SelectAllRows();
    const kyr::SessionStore& store = console.Window().Recorder().Store();
    if (!SweepTimes(console, kWarmSweeps)) {
        return 1;
    }
    ReportValue("rss_warm", ProcStatusKb("VmRSS"));
    constexpr int kMostSweeps = 50000;
    for (int i = 0; full && store.Dropped() == 0 && i < kMostSweeps; ++i) {
        if (!SweepTimes(console, 1)) {
            return 1;
        }
    }
    ReportValue("rss_before", ProcStatusKb("VmRSS"));
    ReportValue("cpu_us_before", CpuUs());
    ReportHeap("before");
    ReportStore(store);
    for (int done = 0; done < count; done += kReportEvery) {
        if (!SweepTimes(console, std::min(kReportEvery, count - done))) {
            return 1;
        }
        ReportValue("rss_" + std::to_string(std::min(done + kReportEvery, count)),
                    ProcStatusKb("VmRSS"));
        ReportHeap(std::to_string(std::min(done + kReportEvery, count)));
    }
    ReportValue("rss_after", ProcStatusKb("VmRSS"));
    ReportValue("cpu_us_after", CpuUs());
    ReportValue("records_after", static_cast<std::int64_t>(store.Size()));
    ReportPeakMemory("hwm");
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // As kyr-console starts: its style chosen before the application exists.
    kyr::ChooseStartupStyle(argc, argv);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2) {
        return Startup(args[1].toStdString());
    }
    if (args.size() == 5 && args[2] == QStringLiteral("answer")) {
        return BigAnswer(args[1].toStdString(), static_cast<std::uint16_t>(args[3].toUInt()),
                         args[4].toLongLong());
    }
    if (args.size() >= 5 && args.size() <= 6 && args[2] == QStringLiteral("sweeps")) {
        return Sweeps(args[1].toStdString(), static_cast<std::uint16_t>(args[3].toUInt()),
                      args[4].toInt(), args.size() == 6 && args[5] == QStringLiteral("full"));
    }
    std::fprintf(stderr,
                 "usage: kyr-console-probe SETTINGS [answer PORT N|sweeps PORT N [full]]\n");
    return 2;
}
