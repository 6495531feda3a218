#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "config/service_table.h"
#include "console/local_clock.h"
#include "explore/device_model.h"
#include "explore/generator.h"
#include "explore/raw_bodies.h"
#include "explore/shrinker.h"
#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/run_socket_link.h"
#include "kyr/run_xpath.h"
#include "kyr_version.h"
#include "plan/plan_parser.h"
#include "plan/plan_runner.h"
#include "requests/firmware.h"
#include "text/visible_bytes.h"
#include "text/xml_escape.h"
#include "transcript/iso_time.h"
#include "transcript/transcript_recorder.h"
#include "transcript/transcript_writer.h"

namespace kyr::cli {
namespace {

using explore::Operation;

// One sequence with what it runs with: the firmware dialect and the services.
struct Scenario {
    std::vector<Operation> ops;
    std::int16_t firmware = 5;
    ServiceTable services;
};

struct ExploreOptions {
    Device device;
    std::uint64_t seed = 0;
    int runs = 1000;
    int steps = 12;
    qint64 timeLimitMs = 0;  // 0: only --runs bounds it
    int timeoutMs = 2000;
    std::optional<std::int16_t> firmware;  // unset: each sequence draws one
    std::string user = "Admin";
    QString outPlan;
    QString junit;
    std::filesystem::path settings;  // the services; empty: the console's defaults
};

// What one sequence did on the device: the first step that failed, if any.
struct Outcome {
    bool failed = false;
    bool unreachable = false;
    std::string failedStep;  // the plan line
    std::string reason;      // what came instead
    std::string answerStart;
};

// "90s", "10m", "2h" in milliseconds; 0 when unreadable.
qint64 DurationMs(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,9})(ms|s|m|h)$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch()) {
        return 0;
    }
    const qint64 n = m.captured(1).toLongLong();
    const QString unit = m.captured(2);
    return unit == QStringLiteral("ms")  ? n
           : unit == QStringLiteral("s") ? n * 1000
           : unit == QStringLiteral("m") ? n * 60'000
                                         : n * 3'600'000;
}

// A settings file named on the command line must be there: falling back to
// the defaults would explore with other services than the ones asked for.
QString SettingsProblem(const QString& path) {
    const QFileInfo file(path);
    return path.isEmpty() || (file.isFile() && file.isReadable())
               ? QString()
               : QStringLiteral("--settings: cannot read %1").arg(path);
}

class Explorer {
  public:
    explicit Explorer(const ExploreOptions& o) : options_(o) {
        inputs_.services = LoadServices(o.settings);
        inputs_.user = o.user;
        inputs_.password = qEnvironmentVariable("KYR_PASSWORD").toStdString();
        inputs_.host = o.device.host;
        inputs_.port = o.device.port;
        inputs_.now = NowLocal;
        inputs_.xpath = EvaluateXPath;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            names_[i] = inputs_.services[i].ServiceName;
        }
    }

    // Runs the sequence as a plan on a fresh connection; with a recorder,
    // every byte is recorded.
    const ServiceTable& DefaultServices() const { return inputs_.services; }

    // What the model knows of a run of this scenario.
    explore::ModelInputs Model(const Scenario& scenario) const {
        return {scenario.services, inputs_.user, inputs_.password.empty()};
    }

    // The raw bodies of a scenario's send steps, by the file each names.
    std::map<std::string, std::string> Bodies(const Scenario& scenario) const {
        std::map<std::string, std::string> bodies;
        for (const Operation& op : scenario.ops) {
            if (op.kind == Operation::Kind::Send) {
                const std::string line = op.PlanLines().front();
                bodies.emplace(line.substr(std::string_view("send ").size()),
                               explore::RawBodyText(op.number, inputs_.user, inputs_.password));
            }
        }
        return bodies;
    }

    Outcome Run(const Scenario& scenario, TranscriptRecorder* recorder = nullptr) {
        ++runsOnDevice_;
        RunInputs inputs = inputs_;
        inputs.firmware = scenario.firmware;
        inputs.services = scenario.services;
        inputs.bodies = Bodies(scenario);
        const std::string text = explore::PlanText(scenario.ops, Model(scenario), {});
        const ParsedPlan plan = ParsePlan(text, names_);
        Outcome outcome;
        if (plan.error) {
            outcome.failed = true;  // never: the model writes only what the parser reads
            outcome.reason = "the explorer wrote a plan it cannot read: " + plan.error->message;
            return outcome;
        }
        SocketLink link(options_.device, options_.timeoutMs, recorder);
        const DeviceRun run = RunPlan(plan.steps, inputs, link, {});
        if (run.unreachable) {
            outcome.unreachable = true;
            outcome.reason = run.unreachableReason;
            return outcome;
        }
        for (std::size_t i = 0; i < run.steps.size(); ++i) {
            if (run.steps[i].outcome == StepOutcome::Failed) {
                outcome.failed = true;
                outcome.failedStep = plan.steps[i].text;
                outcome.reason = run.steps[i].reason;
                outcome.answerStart = run.steps[i].answerStart;
                break;
            }
        }
        return outcome;
    }

    int RunsOnDevice() const { return runsOnDevice_; }

  private:
    ExploreOptions options_;
    RunInputs inputs_;
    ServiceNames names_;
    int runsOnDevice_ = 0;
};

bool WriteText(const QString& path, const std::string& text, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

// A finding's send steps name files of its own beside its plan
// ("kyr-explore-1-not-xml.xml"), so that two findings in one folder keep
// theirs apart.
void NameBodyFiles(std::vector<Operation>& ops, const QString& stem) {
    const std::string base = std::filesystem::path(stem.toStdString()).filename().string();
    for (Operation& op : ops) {
        if (op.kind == Operation::Kind::Send) {
            op.file = base + "-" + std::string(explore::RawBodyName(op.number));
        }
    }
}

// The bodies beside the plan, in the plan's folder (where its send steps look).
bool WriteBodies(const std::map<std::string, std::string>& bodies, const QString& stem,
                 QString& error) {
    const std::filesystem::path folder = std::filesystem::path(stem.toStdString()).parent_path();
    for (const auto& [file, body] : bodies) {
        if (!WriteText(QString::fromStdString((folder / file).string()), body, error)) {
            return false;
        }
    }
    return true;
}

// Runs the shrunk sequence once more, recorded, into the finding's transcript.
bool RecordFinding(Explorer& explorer, const Scenario& scenario, const ExploreOptions& o,
                   const QString& path, Outcome& outcome, QString& error) {
    TranscriptWriter writer;
    const TranscriptHeader header{1, IsoUtcMs(WallClockMs()),
                                  std::string("kyr explore ") + version::kText,
                                  o.device.host + ":" + o.device.port};
    std::string openError;
    if (!writer.Open(path.toStdString(), header, openError)) {
        error = QString::fromStdString(openError);
        return false;
    }
    TranscriptRecorder recorder([&writer](const Record& r) { writer.Append(r); });
    outcome = explorer.Run(scenario, &recorder);
    return true;
}

// A word as a POSIX shell reads it back: as it is when it holds only safe
// characters, else in single quotes (a quote inside written '\'').
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789_-+=./:@%,") == std::string::npos;
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string FindingPlan(const Scenario& scenario, const explore::ModelInputs& model,
                        const ExploreOptions& o, const Outcome& outcome, int run,
                        const QString& planPath, const QString& settingsPath) {
    const std::vector<Operation>& ops = scenario.ops;
    const std::string replay = "kyr run " + ShellWord(planPath.toStdString()) + " --to " +
                               ShellWord(o.device.host + ":" + o.device.port) + " --settings " +
                               ShellWord(settingsPath.toStdString()) + " --firmware " +
                               std::to_string(scenario.firmware);
    return explore::PlanText(
        ops, model,
        {"Found by kyr explore --seed " + std::to_string(o.seed) + " (run " + std::to_string(run) +
             "), shrunk to " + std::to_string(ops.size()) + " operations.",
         "Replay: " + replay, "The model expected: " + outcome.failedStep,
         "The device gave:    " + VisibleBytes(outcome.reason),
         outcome.answerStart.empty()
             ? std::string("(no answer)")
             : "Its answer began:   " + VisibleBytes(outcome.answerStart.substr(0, 160))});
}

void WriteJUnit(const ExploreOptions& o, int runs, const Outcome* finding,
                const std::string& planText, QString& error) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites><testsuite name=\"kyr explore\" tests=\"" + std::to_string(runs) +
           "\" failures=\"" + (finding ? "1" : "0") + "\" hostname=\"" +
           EscapeXmlAttribute(o.device.host + ":" + o.device.port) + "\">\n";
    xml += "<properties><property name=\"seed\" value=\"" + std::to_string(o.seed) +
           "\"/></properties>\n";
    for (int i = 1; i <= runs; ++i) {
        xml += "<testcase classname=\"kyr explore\" name=\"run " + std::to_string(i) + "\"";
        if (finding && i == runs) {
            xml += "><failure message=\"" + EscapeXmlAttribute(VisibleBytes(finding->reason)) +
                   "\">" + EscapeXmlAttribute(VisibleText(planText)) + "</failure></testcase>\n";
        } else {
            xml += "/>\n";
        }
    }
    xml += "</testsuite></testsuites>\n";
    WriteText(o.junit, xml, error);
}

std::optional<ExploreOptions> ReadOptions(const QCommandLineParser& p, QString& error) {
    ExploreOptions o;
    const auto device = ParseDeviceAddress(p.value(QStringLiteral("to")).toStdString());
    if (!device) {
        error = QStringLiteral("--to HOST:PORT is needed: the device to explore");
        return std::nullopt;
    }
    o.device = *device;
    bool ok = true;
    o.seed = p.isSet(QStringLiteral("seed")) ? p.value(QStringLiteral("seed")).toULongLong(&ok)
                                             : std::random_device{}();
    if (!ok) {
        error = QStringLiteral("--seed takes a number");
        return std::nullopt;
    }
    const struct {
        const char* name;
        int* value;
        int low;
        int high;
    } numbers[] = {{"runs", &o.runs, 1, 100'000'000},
                   {"steps", &o.steps, 1, 200},
                   {"timeout", &o.timeoutMs, 1, 600'000}};
    for (const auto& n : numbers) {
        const QString name = QString::fromLatin1(n.name);
        if (!p.isSet(name)) {
            continue;
        }
        const int v = p.value(name).toInt(&ok);
        if (!ok || v < n.low || v > n.high) {
            error = QStringLiteral("--%1 takes a number %2..%3").arg(name).arg(n.low).arg(n.high);
            return std::nullopt;
        }
        *n.value = v;
    }
    if (p.isSet(QStringLiteral("time"))) {
        o.timeLimitMs = DurationMs(p.value(QStringLiteral("time")));
        if (o.timeLimitMs <= 0) {
            error = QStringLiteral("--time takes a duration such as 90s, 10m or 1h");
            return std::nullopt;
        }
        if (!p.isSet(QStringLiteral("runs"))) {
            o.runs = 100'000'000;
        }
    }
    if (p.isSet(QStringLiteral("firmware"))) {
        const auto f = FindFirmware(p.value(QStringLiteral("firmware")).toStdString());
        if (!f) {
            error = QStringLiteral("--firmware: no firmware '%1'")
                        .arg(p.value(QStringLiteral("firmware")));
            return std::nullopt;
        }
        o.firmware = f;
    }
    if (p.isSet(QStringLiteral("user"))) {
        o.user = p.value(QStringLiteral("user")).toStdString();
    }
    o.outPlan = p.isSet(QStringLiteral("out-plan"))
                    ? p.value(QStringLiteral("out-plan"))
                    : QStringLiteral("kyr-explore-%1.plan").arg(o.seed);
    o.junit = p.value(QStringLiteral("junit"));
    error = SettingsProblem(p.value(QStringLiteral("settings")));
    if (!error.isEmpty()) {
        return std::nullopt;
    }
    o.settings = p.value(QStringLiteral("settings")).toStdString();
    return o;
}

// Which raw body a send step's file is, by the name the explorer gives it
// (with or without a finding's prefix); -1 for any other file.
int RawBodyOf(const std::string& file) {
    const std::string name = std::filesystem::path(file).filename().string();
    for (int which = 0; which < explore::kRawBodies; ++which) {
        const std::string_view own = explore::RawBodyName(which);
        if (name == own || (name.size() > own.size() &&
                            name.compare(name.size() - own.size(), own.size(), own) == 0 &&
                            name[name.size() - own.size() - 1] == '-')) {
            return which;
        }
    }
    return -1;
}

// An expectation in one line: "id G1002, status ok, /response/splice/@output-program = 1".
std::string Described(const explore::Expectation& e) {
    std::vector<std::string> parts;
    parts.push_back(e.id.empty() ? std::string("any id") : "id " + e.id);
    parts.push_back(e.status.empty() ? std::string("any status") : "status " + e.status);
    if (e.opensSession) {
        parts.emplace_back("a session sid=");
    }
    for (const auto& [path, value] : e.values) {
        parts.push_back(path + " = \"" + value + "\"");
    }
    for (const std::string& text : e.lacks) {
        parts.push_back("no " + text);
    }
    std::string line;
    for (const std::string& part : parts) {
        line += line.empty() ? part : ", " + part;
    }
    return line;
}

// --model-only: what the model says each request of a plan must be answered with.
int PrintModel(const QString& command, const QString& planPath, const QString& settings) {
    if (const QString problem = SettingsProblem(settings); !problem.isEmpty()) {
        return Fail(command, problem);
    }
    QFile file(planPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(command,
                    QStringLiteral("cannot read %1: %2").arg(planPath, file.errorString()));
    }
    const QByteArray text = file.readAll();
    const ServiceTable services = LoadServices(settings.toStdString());
    ServiceNames names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = services[i].ServiceName;
    }
    const ParsedPlan plan =
        ParsePlan(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), names);
    if (plan.error) {
        return Fail(command, QStringLiteral("%1:%2: %3")
                                 .arg(planPath)
                                 .arg(plan.error->line)
                                 .arg(QString::fromStdString(plan.error->message)));
    }
    explore::DeviceModel model({services, "Admin", qEnvironmentVariable("KYR_PASSWORD").isEmpty()});
    for (const PlanStep& step : plan.steps) {
        Operation op;
        switch (step.kind) {
            case StepKind::Login:
                op.kind = Operation::Kind::Login;
                break;
            case StepKind::Logout:
                op.kind = Operation::Kind::Logout;
                break;
            case StepKind::SpliceAllIn:
                op.kind = Operation::Kind::SpliceAllIn;
                op.rows = step.rows;
                break;
            case StepKind::SpliceAllOut:
                op.kind = Operation::Kind::SpliceAllOut;
                op.rows = step.rows;
                break;
            case StepKind::Mux:
                op.kind = Operation::Kind::Mux;
                op.number = step.number;
                break;
            case StepKind::Send:
                op.kind = Operation::Kind::Send;
                op.number = RawBodyOf(step.argument);
                if (op.number < 0) {
                    PrintLine(QStringLiteral("line %1: %2: any answer (not a body the explorer "
                                             "writes, so the model does not know it)")
                                  .arg(step.line)
                                  .arg(QString::fromStdString(step.text)));
                    continue;
                }
                break;
            default:
                continue;
        }
        for (const explore::Expectation& e : model.Expect(op)) {
            PrintLine(
                QStringLiteral("line %1: %2: %3")
                    .arg(step.line)
                    .arg(QString::fromStdString(step.text), QString::fromStdString(Described(e))));
        }
        model.Apply(op);
    }
    return 0;
}

}  // namespace

int RunExplore(const QStringList& arguments) {
    const QString command = arguments.value(0);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Lets the program look for the device's faults: draws random sequences of the\n"
        "console's requests and link operations from a seed, runs each as a plan, checks\n"
        "every answer against a model of the device, and shrinks the first sequence\n"
        "that disagrees to the shortest plan that still does. Exit 0: no mismatch,\n"
        "1: a mismatch (the plan and its transcript are written), 2: an error."));
    p.addOptions({
        {QStringLiteral("to"), QStringLiteral("The device."), QStringLiteral("host:port")},
        {QStringLiteral("seed"), QStringLiteral("The seed (default: a new one, printed)."),
         QStringLiteral("n")},
        {QStringLiteral("runs"), QStringLiteral("Sequences to try (default 1000)."),
         QStringLiteral("r")},
        {QStringLiteral("steps"), QStringLiteral("Operations per sequence at most (default 12)."),
         QStringLiteral("s")},
        {QStringLiteral("time"), QStringLiteral("Stop after this long (90s, 10m, 1h)."),
         QStringLiteral("duration")},
        {QStringLiteral("timeout"),
         QStringLiteral("Milliseconds an answer may take (default 2000)."), QStringLiteral("ms")},
        {QStringLiteral("firmware"), QStringLiteral("The firmware dialect (index or caption)."),
         QStringLiteral("firmware")},
        {QStringLiteral("user"), QStringLiteral("The login user (default Admin)."),
         QStringLiteral("name")},
        {QStringLiteral("settings"),
         QStringLiteral("The services, from a TestApp.ini (default: the console's defaults);\n"
                        "with --model-only, those a finding's plan ran with."),
         QStringLiteral("file")},
        {QStringLiteral("out-plan"),
         QStringLiteral("Where the finding's plan goes (default kyr-explore-SEED.plan);\n"
                        "its transcript goes beside it, with .jsonl."),
         QStringLiteral("file")},
        {QStringLiteral("junit"), QStringLiteral("A JUnit report of the runs."),
         QStringLiteral("file")},
        {QStringLiteral("model-only"),
         QStringLiteral("Print what the model expects of each request of PLAN; no device."),
         QStringLiteral("plan")},
    });
    if (const auto exit = ParseOrExplain(p, arguments)) {
        return *exit;
    }
    if (p.isSet(QStringLiteral("model-only"))) {
        return PrintModel(command, p.value(QStringLiteral("model-only")),
                          p.value(QStringLiteral("settings")));
    }
    QString error;
    const auto options = ReadOptions(p, error);
    if (!options) {
        return Fail(command, error);
    }
    const ExploreOptions& o = *options;
    PrintLine(QStringLiteral("seed %1").arg(o.seed));
    Explorer explorer(o);
    explore::Generator generator(o.seed);
    QDeadlineTimer deadline(o.timeLimitMs > 0 ? o.timeLimitMs : -1);
    int run = 0;
    while (run < o.runs && !deadline.hasExpired()) {
        ++run;
        Scenario scenario;
        scenario.ops = generator.Sequence(o.steps);
        scenario.firmware = o.firmware ? *o.firmware : generator.Firmware();
        scenario.services = generator.Services(explorer.DefaultServices());
        Outcome outcome = explorer.Run(scenario);
        if (outcome.unreachable) {
            return Fail(command, QStringLiteral("%1:%2: %3")
                                     .arg(QString::fromStdString(o.device.host),
                                          QString::fromStdString(o.device.port),
                                          QString::fromStdString(outcome.reason)));
        }
        if (!outcome.failed) {
            continue;
        }
        PrintLine(QStringLiteral("run %1: mismatch at '%2': %3; shrinking %4 operations")
                      .arg(run)
                      .arg(QString::fromStdString(outcome.failedStep),
                           QString::fromStdString(VisibleBytes(outcome.reason)))
                      .arg(scenario.ops.size()));
        scenario.ops = explore::Shrink(scenario.ops, [&](const std::vector<Operation>& candidate) {
            Scenario shorter = scenario;
            shorter.ops = candidate;
            return explorer.Run(shorter).failed;
        });
        const std::vector<Operation>& ops = scenario.ops;
        QString stem = o.outPlan;
        stem.replace(QRegularExpression(QStringLiteral("\\.plan$")), QString());
        NameBodyFiles(scenario.ops, stem);
        const QString transcript = stem + QStringLiteral(".jsonl");
        const QString settings = stem + QStringLiteral(".ini");
        if (!RecordFinding(explorer, scenario, o, transcript, outcome, error)) {
            return Fail(command, error);
        }
        if (const WriteResult saved = SaveServices(settings.toStdString(), scenario.services);
            !saved.ok) {
            return Fail(command,
                        settings + QStringLiteral(": ") + QString::fromStdString(saved.error));
        }
        if (!WriteBodies(explorer.Bodies(scenario), stem, error)) {
            return Fail(command, error);
        }
        const std::string plan =
            FindingPlan(scenario, explorer.Model(scenario), o, outcome, run, o.outPlan, settings);
        if (!WriteText(o.outPlan, plan, error)) {
            return Fail(command, error);
        }
        if (!o.junit.isEmpty()) {
            WriteJUnit(o, run, &outcome, plan, error);
        }
        PrintLine(
            QStringLiteral("shrunk to %1 operations in %2 runs: %3 (transcript %4, services %5)")
                .arg(ops.size())
                .arg(explorer.RunsOnDevice())
                .arg(o.outPlan, transcript, settings));
        PrintLine(QStringLiteral("the model expected '%1'; the device gave: %2")
                      .arg(QString::fromStdString(outcome.failedStep),
                           QString::fromStdString(VisibleBytes(outcome.reason))));
        return error.isEmpty() ? 1 : Fail(command, error);
    }
    PrintLine(QStringLiteral("%1 runs, no mismatch").arg(run));
    if (!o.junit.isEmpty()) {
        WriteJUnit(o, run, nullptr, {}, error);
        if (!error.isEmpty()) {
            return Fail(command, error);
        }
    }
    return 0;
}

}  // namespace kyr::cli
