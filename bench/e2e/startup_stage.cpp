// Process start to the window painted and to the first status poll, for the
// console (kyr-console-probe: kyr-console's own startup plus reports) and for a
// bare Qt window, started in turn, each on the offscreen platform. Two more
// bare windows take their turns beside them, to show what is left between the
// two: one in the console's style, one holding a TCP socket.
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

struct Program {
    QString path;
    QStringList arguments;
    QString style;  // QT_STYLE_OVERRIDE, or empty for the one Qt or the program picks
};

bool StartOnce(const Program& program, Startup& into) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("QT_STYLE_OVERRIDE"));
    if (!program.style.isEmpty()) {
        environment.insert(QStringLiteral("QT_STYLE_OVERRIDE"), program.style);
    }
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const std::int64_t start = NowNs();
    process.start(program.path, program.arguments);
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

// A bare window beside the console: its time to the first paint, and the
// console's against it.
void PrintBesideRow(const std::string& figure, const Startup& console, const Startup& bare) {
    PrintRow({figure, Millis(Median(bare.shownNs)), "-",
              Cat({"console ", Times(Median(console.shownNs) / Median(bare.shownNs))}), "-", "-"});
}

}  // namespace

std::int64_t RunStartupStage(const BenchContext& context) {
    Progress("startup: console probe and bare Qt windows, started in turn");
    Startup console, bare, bareStyled, bareSocket;
    const Program probe{
        QString::fromUtf8(kProbePath), {QString::fromStdString(context.settingsPath.string())}, {}};
    const Program bareWindow{QString::fromUtf8(kBareWindowPath), {}, {}};
    const Program styledWindow{QString::fromUtf8(kBareWindowPath), {}, QStringLiteral("windows")};
    const Program socketWindow{QString::fromUtf8(kBareSocketWindowPath), {}, {}};
    for (int i = 0; i < kRuns * context.repeats / 4 + 3; ++i) {
        if (!StartOnce(probe, console) || !StartOnce(bareWindow, bare) ||
            !StartOnce(styledWindow, bareStyled) || !StartOnce(socketWindow, bareSocket)) {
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
    PrintBesideRow("  bare Qt window in the console's style (QT_STYLE_OVERRIDE=windows)", console,
                   bareStyled);
    PrintBesideRow("  bare Qt window holding a QTcpSocket (loads Qt Network)", console, bareSocket);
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
