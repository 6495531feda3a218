#include "kyr/run_command.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "config/ini_file.h"
#include "config/service_table.h"
#include "console/local_clock.h"
#include "kyr/commands.h"
#include "kyr/run_fleet.h"
#include "kyr/run_interrupt.h"
#include "kyr/run_options.h"
#include "kyr/run_printer.h"
#include "kyr/run_settings.h"
#include "kyr/run_soak.h"
#include "kyr/run_xpath.h"
#include "kyr_version.h"
#include "plan/junit_report.h"
#include "plan/plan_files.h"
#include "plan/plan_parser.h"
#include "requests/firmware.h"

namespace kyr {
namespace {

constexpr int kBadUse = 2;

// A plan is a page or two of text; anything near this is no plan.
constexpr std::size_t kMaxPlanBytes = 4 * 1024 * 1024;

int Refuse(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
    return kBadUse;
}

std::filesystem::path PathOf(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

QString TextOf(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

struct Services {
    ServiceTable table;
    QString source;  // which file they came from, for the first line
};

// The services from --settings, else from the console's own settings file,
// else the console's defaults: read exactly as the console reads them.
std::optional<Services> ReadServices(const QString& settingsPath, QString& error) {
    std::filesystem::path path = PathOf(settingsPath);
    if (settingsPath.isEmpty()) {
        std::filesystem::path looked;
        const auto found = ConsoleSettingsFile(ThisProgramsPlace(), looked);
        if (!found) {
            return Services{LoadServices(std::filesystem::path()),
                            QStringLiteral("the console's defaults (no %1)").arg(TextOf(looked))};
        }
        path = *found;
    }
    const IniLoadResult loaded = LoadIniDocument(path);
    if (!loaded.ok || !std::filesystem::is_regular_file(path)) {
        error = QStringLiteral("kyr run: cannot read %1%2")
                    .arg(TextOf(path),
                         loaded.ok ? QStringLiteral(": no such file")
                                   : QStringLiteral(": ") + QString::fromStdString(loaded.error));
        return std::nullopt;
    }
    return Services{LoadServices(path), TextOf(path)};
}

struct LoadedPlan {
    std::vector<PlanStep> steps;
    std::map<std::string, std::string> bodies;
};

QString PlanErrorText(const QString& planPath, const PlanError& error) {
    return QStringLiteral("%1:%2: %3")
        .arg(planPath)
        .arg(error.line)
        .arg(QString::fromStdString(error.message));
}

// The plan and the files its send steps name, or every thing wrong with them
// as lines "PLAN:LINE: message", in line order.
std::optional<LoadedPlan> ReadPlan(const QString& planPath, const ServiceTable& services,
                                   std::size_t maxRequestBytes, QStringList& errors) {
    std::string error;
    const auto text = ReadBoundedFile(PathOf(planPath), kMaxPlanBytes, FileKinds::Streams, error);
    if (!text) {
        errors << QStringLiteral("kyr run: cannot read %1: %2")
                      .arg(planPath, QString::fromStdString(error));
        return std::nullopt;
    }
    const ParsedPlan plan = ParsePlan(*text, ServiceNamesOf(services), VariableLines::Deferred);
    PlanFiles files = LoadPlanFiles(plan.steps, PathOf(QFileInfo(planPath).absolutePath()),
                                    maxRequestBytes, "--max-request-bytes raises it");
    std::vector<PlanError> all = plan.errors;
    all.insert(all.end(), files.errors.begin(), files.errors.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const PlanError& a, const PlanError& b) { return a.line < b.line; });
    for (const PlanError& e : all) {
        errors << PlanErrorText(planPath, e);
    }
    if (!all.empty()) {
        return std::nullopt;
    }
    return LoadedPlan{plan.steps, std::move(files.bodies)};
}

// Where the reports go can be written: checked before anything is sent.
QString CheckOutputs(const RunOptions& options) {
    if (!options.outPath.isEmpty() && !options.appendOut && !options.replaceOut &&
        QFileInfo::exists(options.outPath)) {
        return QStringLiteral(
                   "kyr run: %1 exists: --append adds this run as a new recording, "
                   "--force replaces it")
            .arg(options.outPath);
    }
    if (!options.outDir.isEmpty() && !QDir().mkpath(options.outDir)) {
        return QStringLiteral("kyr run: cannot make the folder %1").arg(options.outDir);
    }
    if (!options.junitPath.isEmpty()) {
        QSaveFile probe(options.junitPath);
        if (!probe.open(QIODevice::WriteOnly)) {
            return QStringLiteral("kyr run: cannot write %1: %2")
                .arg(options.junitPath, probe.errorString());
        }
        probe.cancelWriting();
    }
    return {};
}

std::string FirmwareCaption(std::int16_t index) {
    return std::string(kFirmwares[static_cast<std::size_t>(index)].caption);
}

// Written to a new file and renamed over the old one, so a report is whole or
// not there; a failure says why in the system's words.
QString WriteJUnit(const RunOptions& options, const std::vector<PlanStep>& steps,
                   const std::vector<DeviceOutcome>& outcomes) {
    std::vector<JUnitSuite> suites;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const Device& device = options.devices[i];
        JUnitSuite suite;
        suite.device = device.name;
        suite.timestamp = outcomes[i].timestamp;
        suite.micros = outcomes[i].micros;
        suite.run = &outcomes[i].run;
        suite.host = device.host;
        suite.address = device.host + ":" + device.port;
        suite.firmware = FirmwareCaption(device.firmware.value_or(options.firmware));
        suite.tool = std::string("kyr ") + version::kText;
        suites.push_back(std::move(suite));
    }
    const std::string xml = WriteJUnitReport(
        QFileInfo(options.planPath).completeBaseName().toStdString(), steps, suites);
    const WriteResult written = ReplaceFileAtomically(PathOf(options.junitPath), xml);
    if (!written.ok) {
        return QStringLiteral("kyr run: cannot write %1: %2")
            .arg(options.junitPath, QString::fromStdString(written.error));
    }
    return {};
}

bool LogsIn(const std::vector<PlanStep>& steps) {
    return std::any_of(steps.begin(), steps.end(),
                       [](const PlanStep& s) { return s.kind == StepKind::Login; });
}

// The first lines: what the run is about to do, so a log says which services
// and which transcript files it used.
void PrintStart(RunPrinter& printer, const RunOptions& options, std::size_t stepCount,
                const QString& settingsSource) {
    const std::size_t devices = options.devices.size();
    printer.Note(QStringLiteral("%1: %2 step%3 on %4 device%5, settings %6")
                     .arg(options.planPath)
                     .arg(stepCount)
                     .arg(stepCount == 1 ? QString() : QStringLiteral("s"))
                     .arg(devices)
                     .arg(devices == 1 ? QString() : QStringLiteral("s"), settingsSource)
                     .toStdString());
    if (options.outDir.isEmpty()) {
        return;
    }
    const std::vector<std::string> paths = TranscriptPaths(options);
    for (std::size_t i = 0; i < devices; ++i) {
        printer.Note("transcript of " + options.devices[i].name + ": " + paths[i]);
    }
}

}  // namespace

namespace cli {

int RunTestPlan(const QStringList& arguments) {
    return RunCommand(arguments.mid(1));  // after "kyr run"
}

}  // namespace cli

int RunCommand(const QStringList& arguments) {
    const RunOptionsResult parsed = ParseRunOptions(arguments);
    if (parsed.help) {
        std::fputs(parsed.message.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parsed.options) {
        return Refuse(parsed.message);
    }
    const RunOptions& options = *parsed.options;
    QString error;
    const auto services = ReadServices(options.settingsPath, error);
    if (!services) {
        return Refuse(error);
    }
    QStringList planErrors;
    const auto plan =
        ReadPlan(options.planPath, services->table, options.maxRequestBytes, planErrors);
    if (!plan) {
        return Refuse(planErrors.join(QLatin1Char('\n')));
    }
    // Every device's values in every line, checked before anything is sent
    // (and by --check, for the devices it is given).
    for (const Device& device : options.devices) {
        if (const DevicePlan mine =
                PlanForDevice(plan->steps, plan->bodies, device, services->table);
            !mine.error.empty()) {
            return Refuse(QStringLiteral("%1: device %2: %3")
                              .arg(options.planPath, QString::fromStdString(device.name),
                                   QString::fromStdString(mine.error)));
        }
    }
    if (options.check) {
        std::printf("%s: %zu step%s, no errors (settings %s)\n",
                    options.planPath.toLocal8Bit().constData(), plan->steps.size(),
                    plan->steps.size() == 1 ? "" : "s", services->source.toLocal8Bit().constData());
        return 0;
    }
    if (error = CheckOutputs(options); !error.isEmpty()) {
        return Refuse(error);
    }

    RunInputs base;
    base.services = services->table;
    base.firmware = options.firmware;
    base.user = options.user;
    base.password = qEnvironmentVariable("KYR_PASSWORD").toStdString();
    base.bodies = plan->bodies;
    base.now = NowLocal;
    base.xpath = EvaluateXPath;
    base.timeoutMs = options.timeoutMs;
    base.stopRequest = StopReason;
    if (!qEnvironmentVariableIsSet("KYR_PASSWORD") && LogsIn(plan->steps)) {
        Refuse(
            QStringLiteral("kyr run: warning: KYR_PASSWORD is not set, so the plan logs in "
                           "with an empty password"));
    }

    SoakSession soak(options, plan->steps);  // its shard line goes first

    const bool several = options.devices.size() > 1;
    RunPrinter printer(several, options.quiet, stdout);
    soak.Prepare(base, printer);
    PrintStart(printer, options, plan->steps.size(), services->source);
    CatchStopSignals();
    const std::vector<DeviceOutcome> outcomes = RunFleet(plan->steps, base, options, printer);
    const QString soakError =
        soak.Finish(outcomes, QFileInfo(options.planPath).completeBaseName().toStdString());

    int worst = 0;
    RunCounts total;
    std::vector<RunCounts> each(outcomes.size());
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        worst = std::max(worst, ExitCodeOf(outcomes[i].run));
        each[i].Add(outcomes[i].run, plan->steps.size());
        total.Add(each[i]);
    }
    printer.Summary(total);
    for (std::size_t i = 0; several && i < outcomes.size(); ++i) {
        printer.DeviceSummary(options.devices[i].name, each[i]);
    }
    if (!soakError.isEmpty()) {
        Refuse(soakError);
        worst = kBadUse;
    }
    for (const DeviceOutcome& outcome : outcomes) {
        if (!outcome.transcriptError.empty()) {
            Refuse(QStringLiteral("kyr run: cannot write %1 (the transcript holds what came "
                                  "before, up to its last whole line)")
                       .arg(QString::fromStdString(outcome.transcriptError)));
            worst = kBadUse;
        }
    }
    if (!options.junitPath.isEmpty()) {
        if (error = WriteJUnit(options, plan->steps, outcomes); !error.isEmpty()) {
            Refuse(error);
            worst = kBadUse;
        }
    }
    return StopSignal() != 0 ? ExitStatusOfSignal(StopSignal()) : worst;
}

}  // namespace kyr
