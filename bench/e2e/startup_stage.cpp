// Process start to the window painted and to the first status poll, for the
// console (kyr-console-probe: kyr-console's own startup plus reports) and for a
// bare Qt window, started in turn, each on the offscreen platform.
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>

#include "e2e/clock.h"
#include "e2e/report.h"
#include "e2e/stages.h"
#include "e2e/tool_paths.h"

namespace kyr::bench {
namespace {

constexpr int kRuns = 21;
constexpr double kStartupTargetRatio = 1.5;
constexpr double kMemoryAllowanceKb = 15 * 1024;

struct Startup {
    std::vector<double> appNs, builtNs, shownNs, pollNs, peakKb;
};

// "key value" lines of a probe's output.
QMap<QString, qint64> ReadReport(const QByteArray& output) {
    QMap<QString, qint64> values;
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2) {
            values.insert(QString::fromUtf8(parts[0]), parts[1].toLongLong());
        }
    }
    return values;
}

bool StartOnce(const QString& program, const QStringList& arguments, Startup& into) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const std::int64_t start = NowNs();
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(3000);
        return false;
    }
    const auto values = ReadReport(process.readAllStandardOutput());
    if (!values.contains(QStringLiteral("shown")) || !values.contains(QStringLiteral("poll"))) {
        return false;
    }
    into.appNs.push_back(static_cast<double>(values[QStringLiteral("app")] - start));
    into.builtNs.push_back(static_cast<double>(values[QStringLiteral("built")] - start));
    into.shownNs.push_back(static_cast<double>(values[QStringLiteral("shown")] - start));
    into.pollNs.push_back(static_cast<double>(values[QStringLiteral("poll")] - start));
    into.peakKb.push_back(static_cast<double>(values[QStringLiteral("hwm")]));
    return true;
}

}  // namespace

std::int64_t RunStartupStage(const BenchContext& context) {
    Progress("startup: console probe and bare Qt window, started in turn");
    Startup console, bare;
    const QString settings = QString::fromStdString(context.settingsPath.string());
    for (int i = 0; i < kRuns * context.repeats / 4 + 3; ++i) {
        if (!StartOnce(QString::fromUtf8(kProbePath), {settings}, console) ||
            !StartOnce(QString::fromUtf8(kBareWindowPath), {}, bare)) {
            Progress("a startup run failed");
            break;
        }
    }
    const double shownRatio = Median(console.shownNs) / Median(bare.shownNs);
    PrintRow({Cat({"Startup: process start to window painted, median of ",
                   std::to_string(console.shownNs.size())}),
              Millis(Median(console.shownNs)),
              Cat({"bare Qt window ", Millis(Median(bare.shownNs))}), Times(shownRatio), "<= 1.5x",
              Verdict(!bare.shownNs.empty() && shownRatio <= kStartupTargetRatio)});
    // Where the time goes: loading and QApplication, building the window, its first paint.
    PrintRow({"  of which: process start to QApplication ready", Millis(Median(console.appNs)),
              Cat({"bare Qt window ", Millis(Median(bare.appNs))}),
              Times(Median(console.appNs) / Median(bare.appNs)), "-", "-"});
    PrintRow({"  of which: building the window",
              Millis(Median(console.builtNs) - Median(console.appNs)),
              Cat({"bare Qt window ", Millis(Median(bare.builtNs) - Median(bare.appNs))}), "-", "-",
              "-"});
    PrintRow({"  of which: show to first paint done",
              Millis(Median(console.shownNs) - Median(console.builtNs)),
              Cat({"bare Qt window ", Millis(Median(bare.shownNs) - Median(bare.builtNs))}), "-",
              "-", "-"});
    PrintRow({"Startup: process start to first status poll (500 ms timer)",
              Millis(Median(console.pollNs)),
              Cat({"bare window + timer ", Millis(Median(bare.pollNs))}),
              Times(Median(console.pollNs) / Median(bare.pollNs)), "-", "-"});
    const double extraKb = Median(console.peakKb) - Median(bare.peakKb);
    PrintRow({"Memory: peak RSS after startup", Megabytes(Median(console.peakKb)),
              Cat({"bare Qt window ", Megabytes(Median(bare.peakKb))}), SignedMegabytes(extraKb),
              "<= +10 MB", Verdict(!bare.peakKb.empty() && extraKb <= kMemoryAllowanceKb)});
    return static_cast<std::int64_t>(Median(bare.peakKb));
}

}  // namespace kyr::bench
