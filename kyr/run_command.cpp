#include "kyr/run_command.h"

#include <QDir>
#include <QFile>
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
#include "kyr/run_options.h"
#include "kyr/run_printer.h"
#include "kyr/run_soak.h"
#include "kyr/run_xpath.h"
#include "plan/junit_report.h"
#include "plan/plan_files.h"
#include "plan/plan_parser.h"

namespace kyr {
namespace {

constexpr int kBadUse = 2;

int Refuse(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return kBadUse;
}

std::filesystem::path PathOf(const QString& text) {
    return std::filesystem::path(text.toStdU16String());
}

// The services as the console reads them from its settings file; without
// one, the console's defaults.
std::optional<ServiceTable> ReadServices(const QString& settingsPath, QString& error) {
    if (settingsPath.isEmpty()) {
        return LoadServices(std::filesystem::path());
    }
    const IniLoadResult loaded = LoadIniDocument(PathOf(settingsPath));
    if (!loaded.ok || !QFileInfo(settingsPath).isFile()) {
        error = QStringLiteral("kyr run: cannot read %1%2")
                    .arg(settingsPath,
                         loaded.ok ? QStringLiteral(": no such file")
                                   : QStringLiteral(": ") + QString::fromStdString(loaded.error));
        return std::nullopt;
    }
    return LoadServices(PathOf(settingsPath));
}

struct LoadedPlan {
    std::vector<PlanStep> steps;
    std::map<std::string, std::string> bodies;
};

// The plan and the files its send steps name, or the first thing wrong as
// "PLAN:LINE: message".
std::optional<LoadedPlan> ReadPlan(const QString& planPath, const ServiceTable& services,
                                   QString& error) {
    QFile file(planPath);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("kyr run: cannot read %1: %2").arg(planPath, file.errorString());
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    ServiceNames names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = services[i].ServiceName;
    }
    const ParsedPlan plan =
        ParsePlan(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), names);
    std::optional<PlanError> planError = plan.error;
    PlanFiles files;
    if (!planError) {
        files = LoadPlanFiles(plan.steps, PathOf(QFileInfo(planPath).absolutePath()));
        planError = files.error;
    }
    if (planError) {
        error = QStringLiteral("%1:%2: %3")
                    .arg(planPath)
                    .arg(planError->line)
                    .arg(QString::fromStdString(planError->message));
        return std::nullopt;
    }
    return LoadedPlan{plan.steps, std::move(files.bodies)};
}

// Where the reports go can be written: checked before anything is sent.
QString CheckOutputs(const RunOptions& options) {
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

QString WriteJUnit(const RunOptions& options, const std::vector<PlanStep>& steps,
                   const std::vector<DeviceOutcome>& outcomes) {
    std::vector<JUnitSuite> suites;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        suites.push_back(JUnitSuite{options.devices[i].name, outcomes[i].timestamp,
                                    outcomes[i].micros, &outcomes[i].run});
    }
    const std::string xml = WriteJUnitReport(
        QFileInfo(options.planPath).completeBaseName().toStdString(), steps, suites);
    QSaveFile file(options.junitPath);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(xml.data(), static_cast<qint64>(xml.size())) !=
            static_cast<qint64>(xml.size()) ||
        !file.commit()) {
        return QStringLiteral("kyr run: cannot write %1: %2")
            .arg(options.junitPath, file.errorString());
    }
    return {};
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
    const auto plan = ReadPlan(options.planPath, *services, error);
    if (!plan) {
        return Refuse(error);
    }
    if (error = CheckOutputs(options); !error.isEmpty()) {
        return Refuse(error);
    }

    RunInputs base;
    base.services = *services;
    base.firmware = options.firmware;
    base.user = options.user;
    base.password = qEnvironmentVariable("KYR_PASSWORD").toStdString();
    base.bodies = plan->bodies;
    base.now = NowLocal;
    base.xpath = EvaluateXPath;

    for (const Device& device : options.devices) {
        if (const DevicePlan mine = PlanForDevice(plan->steps, plan->bodies, device);
            !mine.error.empty()) {
            return Refuse(QStringLiteral("%1: device %2: %3")
                              .arg(options.planPath, QString::fromStdString(device.name),
                                   QString::fromStdString(mine.error)));
        }
    }
    SoakSession soak(options, plan->steps);
    soak.Prepare(base);

    RunPrinter printer(options.devices.size() > 1, options.quiet, stdout);
    const std::vector<DeviceOutcome> outcomes = RunFleet(plan->steps, base, options, printer);
    const QString soakError =
        soak.Finish(outcomes, QFileInfo(options.planPath).completeBaseName().toStdString());

    int worst = 0, passed = 0, failed = 0, notRun = 0;
    for (const DeviceOutcome& outcome : outcomes) {
        worst = std::max(worst, ExitCodeOf(outcome.run));
        failed += outcome.run.unreachable ? 1 : 0;
        for (const StepResult& step : outcome.run.steps) {
            passed += step.outcome == StepOutcome::Passed ? 1 : 0;
            failed += step.outcome == StepOutcome::Failed ? 1 : 0;
            notRun += step.outcome == StepOutcome::NotRun ? 1 : 0;
        }
        notRun += outcome.run.unreachable ? static_cast<int>(plan->steps.size()) : 0;
    }
    printer.Summary(passed, failed, notRun);
    if (!soakError.isEmpty()) {
        Refuse(soakError);
        worst = kBadUse;
    }
    if (!options.junitPath.isEmpty()) {
        if (error = WriteJUnit(options, plan->steps, outcomes); !error.isEmpty()) {
            Refuse(error);
            worst = kBadUse;
        }
    }
    return worst;
}

}  // namespace kyr
