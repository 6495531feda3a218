// The console as kyr-console starts it, with reports added for the benchmark:
// when the window has been painted, when the first status poll has run, and
// how much memory the process took. Extra modes drive the console further
// before reporting memory.
//
//   kyr-console-probe SETTINGS                      startup figures
//   kyr-console-probe SETTINGS answer PORT BYTES    peak memory after one big answer
//   kyr-console-probe SETTINGS sweeps PORT COUNT    resident memory around COUNT sweeps
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "console/main_window.h"
#include "e2e/console_handle.h"
#include "e2e/event_wait.h"
#include "e2e/first_paint.h"
#include "e2e/probe_report.h"
#include "e2e/proc_status.h"

namespace {

using namespace kyr::bench;

constexpr int kWarmSweeps = 100;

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

int Sweeps(const std::filesystem::path& settings, std::uint16_t port, int count) {
    ConsoleHandle console(settings);
    if (!console.ConnectTo(port) || !console.LogIn()) {
        return 1;
    }
    console.SelectAllRows();
    for (int i = 0; i < kWarmSweeps + count; ++i) {
        if (i == kWarmSweeps) {
            ReportValue("rss_before", ProcStatusKb("VmRSS"));
        }
        console.ClearArrivals();
        if (!console.SweepAllRows()) {
            return 1;
        }
    }
    ReportValue("rss_after", ProcStatusKb("VmRSS"));
    ReportPeakMemory("hwm");
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 2) {
        return Startup(args[1].toStdString());
    }
    if (args.size() == 5 && args[2] == QStringLiteral("answer")) {
        return BigAnswer(args[1].toStdString(), static_cast<std::uint16_t>(args[3].toUInt()),
                         args[4].toLongLong());
    }
    if (args.size() == 5 && args[2] == QStringLiteral("sweeps")) {
        return Sweeps(args[1].toStdString(), static_cast<std::uint16_t>(args[3].toUInt()),
                      args[4].toInt());
    }
    std::fprintf(stderr, "usage: kyr-console-probe SETTINGS [answer|sweeps PORT N]\n");
    return 2;
}
