#include "kyr/run_soak.h"

#include <unistd.h>
#include <QFile>
#include <QProcessEnvironment>
#include <cstdio>

#include "fleet/data_rows.h"
#include "fleet/variables.h"
#include "kyr/metrics_file.h"
#include "kyr/metrics_push.h"
#include "kyr/run_fleet.h"
#include "kyr/run_options.h"
#include "kyr/run_printer.h"
#include "kyr/run_progress.h"
#include "metrics/latency_summary.h"
#include "metrics/metrics_text.h"
#include "plan/plan_variables.h"
#include "soak/rotating_transcript.h"
#include "soak/soak_steps.h"
#include "soak/soak_units.h"

namespace kyr {
namespace {

constexpr int kMostJobs = 64;

QCommandLineOption Option(const char* name, const char* about, const char* value) {
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(about),
                              QString::fromLatin1(value));
}

std::optional<std::string> Variable(const char* name) {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString key = QString::fromLatin1(name);
    if (!env.contains(key)) {
        return std::nullopt;
    }
    return env.value(key).toStdString();
}

// The devices of the shard, in their order.
QString TakeShard(const QCommandLineParser& parser, RunOptions& options) {
    const ShardChoice choice =
        parser.isSet(QStringLiteral("shard"))
            ? ParseShardOption(parser.value(QStringLiteral("shard")).toStdString())
            : ShardFromEnvironment(Variable);
    if (!choice.error.empty()) {
        return QString::fromStdString(choice.error);
    }
    options.soak.shard = choice.shard;
    options.soak.fleetSize = options.devices.size();
    if (!choice.shard) {
        return {};
    }
    std::vector<Device> mine;
    for (Device& device : options.devices) {
        if (InShard(device.name, *choice.shard)) {
            mine.push_back(std::move(device));
        }
    }
    options.devices = std::move(mine);
    return {};
}

// Each device once per row: "rx-1 row 2", its variables and the row's.
QString TakeDataRows(const QString& path, RunOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    }
    const QByteArray bytes = file.readAll();
    const DataRows data =
        ParseDataRows(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (data.error) {
        return path + QStringLiteral(": ") + QString::fromStdString(*data.error);
    }
    options.soak.dataRows = data.rows.size();
    std::vector<Device> runs;
    for (const Device& device : options.devices) {
        for (std::size_t r = 0; r < data.rows.size(); ++r) {
            Device run = device;
            run.name += " row " + std::to_string(r + 1);
            for (const auto& [name, value] : data.rows[r]) {
                run.variables[name] = value;  // the row's own value wins
            }
            runs.push_back(std::move(run));
        }
    }
    options.devices = std::move(runs);
    return {};
}

}  // namespace

QList<QCommandLineOption> SoakOptionTable() {
    return {
        Option("shard",
               "Runs only the devices of shard I of N (from 1); without it, CI_NODE_INDEX and "
               "CI_NODE_TOTAL, or JOB_COMPLETION_INDEX and KYR_SHARDS, choose the shard.",
               "I/N"),
        Option("duration", "Runs the plan again and again for that long (like 1h).", "TIME"),
        Option("rate", "Paces the requests no 'every' paces (like 50/s).", "N/s"),
        Option("metrics",
               "Writes counters and latency histograms for Prometheus, every 10 s and at "
               "the end.",
               "FILE"),
        Option("push",
               "Pushes the metrics to a Pushgateway at the end (job: the plan, instance: "
               "the device).",
               "URL"),
        Option("data", "Runs the plan once per CSV row, its columns as ${NAME}.", "ROWS.csv"),
        Option("out-max", "Rotates each transcript at SIZE (like 500M).", "SIZE"),
    };
}

QString ReadSoakOptions(const QCommandLineParser& parser, RunOptions& options) {
    SoakOptions& soak = options.soak;
    if (parser.isSet(QStringLiteral("duration"))) {
        const auto micros =
            ParseDurationMicros(parser.value(QStringLiteral("duration")).toStdString());
        if (!micros) {
            return QStringLiteral("--duration takes a time like 90s, 30m or 72h");
        }
        soak.durationMicros = *micros;
    }
    if (parser.isSet(QStringLiteral("rate"))) {
        const auto period =
            ParseRatePeriodMicros(parser.value(QStringLiteral("rate")).toStdString());
        if (!period) {
            return QStringLiteral("--rate takes requests per second, minute or hour, like 50/s");
        }
        soak.ratePeriodMicros = *period;
    }
    if (parser.isSet(QStringLiteral("out-max"))) {
        const auto bytes = ParseSizeBytes(parser.value(QStringLiteral("out-max")).toStdString());
        if (!bytes) {
            return QStringLiteral("--out-max takes a size of 4K or more, like 500M or 2G");
        }
        soak.outMaxBytes = *bytes;
    }
    soak.metricsPath = parser.value(QStringLiteral("metrics"));
    soak.pushUrl = parser.value(QStringLiteral("push"));
    soak.dataPath = parser.value(QStringLiteral("data"));
    if (QString error = TakeShard(parser, options); !error.isEmpty()) {
        return error;
    }
    if (!soak.dataPath.isEmpty()) {
        if (QString error = TakeDataRows(soak.dataPath, options); !error.isEmpty()) {
            return error;
        }
    }
    const int count = static_cast<int>(options.devices.size());
    options.jobs = parser.isSet(QStringLiteral("jobs")) ? std::min(options.jobs, count)
                                                        : std::min(count, kMostJobs);
    return {};
}

ServiceNames ServiceNamesOf(const ServiceTable& services) {
    ServiceNames names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = services[i].ServiceName;
    }
    return names;
}

DevicePlan PlanForDevice(const std::vector<PlanStep>& steps,
                         const std::map<std::string, std::string>& bodies, const Device& device,
                         const ServiceTable& services) {
    DevicePlan plan{steps, {}, {}};
    const ServiceNames names = ServiceNamesOf(services);
    for (PlanStep& step : plan.steps) {
        ParsedLine read = PlanStepFor(step, device.variables, names);
        if (!read.error.empty()) {
            plan.error = "line " + std::to_string(step.line) + ": " + read.error;
            return plan;
        }
        step = std::move(*read.step);
    }
    // The bodies are keyed by the send steps' file names, before expansion.
    for (const auto& [file, body] : bodies) {
        const Expanded e = ExpandVariables(body, device.variables, VariableUse::XmlText);
        if (e.error) {
            plan.error = file + ": " + *e.error;
            return plan;
        }
        plan.bodies[file] = e.text;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].kind == StepKind::Send) {
            plan.bodies[plan.steps[i].argument] = plan.bodies[steps[i].argument];
        }
    }
    return plan;
}

SoakSession::SoakSession(const RunOptions& options, const std::vector<PlanStep>& steps)
    : m_options(options) {
    const SoakOptions& soak = options.soak;
    m_soak = IsSoakPlan(steps) || soak.durationMicros > 0 || soak.ratePeriodMicros > 0 ||
             !soak.metricsPath.isEmpty() || !soak.pushUrl.isEmpty();
    if (soak.shard) {
        std::printf("kyr run: %s: %zu of %zu devices\n", ShardText(*soak.shard).c_str(),
                    options.devices.size() / std::max<std::size_t>(soak.dataRows, 1),
                    soak.fleetSize);
        std::fflush(stdout);
    }
}

SoakSession::~SoakSession() = default;

void SoakSession::Prepare(RunInputs& base, RunPrinter& printer) {
    base.durationMicros = m_options.soak.durationMicros;
    base.ratePeriodMicros = m_options.soak.ratePeriodMicros;
    base.live = &m_live;
    if (!m_options.soak.metricsPath.isEmpty()) {
        m_file = std::make_unique<MetricsFile>(
            m_options.soak.metricsPath, [this] { return WriteMetricsText(m_live.Snapshot()); });
    }
    if (m_soak) {
        const bool terminal = isatty(fileno(stdout)) != 0;
        const auto print = [&printer](const std::string& text, bool inPlace) {
            if (inPlace) {
                printer.Status(text);
            } else {
                std::printf("%s\n", text.c_str());
                std::fflush(stdout);
            }
        };
        m_progress = std::make_unique<RunProgress>(
            print, terminal, [this] { return m_live.Snapshot(); },
            RunProgress::TimingFor(terminal));
    }
}

QString SoakSession::Finish(const std::vector<DeviceOutcome>& outcomes,
                            const std::string& planName) {
    if (m_progress) {
        m_progress->Stop();
    }
    if (m_soak) {
        for (const std::string& line : SummaryLines(m_live.Snapshot())) {
            std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
    }
    QString error;
    if (m_file) {
        if (const QString failed = m_file->Finish(); !failed.isEmpty()) {
            error = QStringLiteral("kyr run: ") + failed;
        }
    }
    if (!m_options.soak.pushUrl.isEmpty()) {
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            const QString failed =
                PushMetrics(m_options.soak.pushUrl, QString::fromStdString(planName),
                            QString::fromStdString(m_options.devices[i].name),
                            QByteArray::fromStdString(WriteMetricsText(outcomes[i].run.metrics)),
                            m_options.timeoutMs);
            if (!failed.isEmpty() && error.isEmpty()) {
                error = QStringLiteral("kyr run: ") + failed;
            }
        }
    }
    return error;
}

}  // namespace kyr
