// The console end to end: the real window, offscreen, in this process and in
// processes of its own, against kyr-sim and against peers of this benchmark.
// Every figure is set against a baseline measured in the same run.
//
//   kyr-e2e-bench [--quick] [--only STAGE]
//     --quick  fewer repeats, for a first look
//     --only   one stage alone, e.g. under a profiler: step, sweep, big, recording,
//              startup, memory
#include <QApplication>
#include <QTemporaryDir>

#include "e2e/console_handle.h"
#include "e2e/report.h"
#include "e2e/stages.h"

int main(int argc, char* argv[]) {
    using namespace kyr::bench;
    // The harness, not the console, picks the platform: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        Progress("no temporary folder");
        return 1;
    }
    BenchContext context;
    context.scratch = scratch.path().toStdString();
    context.settingsPath = WriteEightServiceSettings(context.scratch);
    const QStringList args = QCoreApplication::arguments();
    context.repeats = args.contains(QStringLiteral("--quick")) ? 1 : 4;
    const qsizetype onlyAt = args.indexOf(QStringLiteral("--only"));
    const QString only = onlyAt > 0 && onlyAt + 1 < args.size() ? args[onlyAt + 1] : QString();

    CapturedSweep captured;
    if (!CaptureSweep(context, captured)) {
        return 1;
    }
    const auto wanted = [&](const char* stage) {
        return only.isEmpty() || only == QLatin1String(stage);
    };
    if (wanted("step")) {
        RunSweepStepStage(context, captured);
    }
    if (wanted("sweep")) {
        RunWholeSweepStage(context, captured);
    }
    if (wanted("big")) {
        RunBigAnswerStage(context, captured);
    }
    if (wanted("recording")) {
        RunRecordingStage(context, captured);
    }
    std::int64_t barePeakKb = 0;
    if (wanted("startup") || wanted("memory")) {
        barePeakKb = RunStartupStage(context);
    }
    if (wanted("memory")) {
        RunMemoryStage(context, barePeakKb);
    }
    return 0;
}
