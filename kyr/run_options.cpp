#include "kyr/run_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <algorithm>

#include "kyr/cli_support.h"
#include "plan/answer_reader.h"
#include "plan/plan_files.h"
#include "requests/firmware.h"

namespace kyr {
namespace {

constexpr int kMostJobs = 64;

// A devices file of a whole lab is a few hundred lines.
constexpr std::size_t kMaxDevicesFileBytes = 16 * 1024 * 1024;

QCommandLineOption Option(const char* name, const char* about, const char* value = nullptr) {
    return value ? QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(about),
                                      QString::fromLatin1(value))
                 : QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(about));
}

// "1048576", "64K", "16M", "1G" (powers of 1024): 1 byte up to 4 GiB.
std::optional<std::size_t> ByteCount(const QString& text) {
    static const QList<QPair<QChar, std::size_t>> kUnits = {
        {QLatin1Char('K'), std::size_t{1} << 10},
        {QLatin1Char('M'), std::size_t{1} << 20},
        {QLatin1Char('G'), std::size_t{1} << 30}};
    QString digits = text.trimmed();
    std::size_t unit = 1;
    for (const auto& [letter, size] : kUnits) {
        if (digits.endsWith(letter, Qt::CaseInsensitive)) {
            digits.chop(1);
            unit = size;
        }
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok);
    constexpr qulonglong kMost = qulonglong{4} << 30;
    if (!ok || value == 0 || value > kMost / unit) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(value * unit);
}

RunOptionsResult Bad(const QString& message) {
    return RunOptionsResult{std::nullopt, QStringLiteral("kyr run: ") + message, false};
}

std::optional<int> Positive(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

// The devices of --to and --devices, in that order; the whole message when
// one is bad.
QString ReadDevices(const QStringList& to, const QString& devicesFile, RunOptions& options) {
    for (const QString& address : to) {
        auto device = ParseDeviceAddress(address.toStdString());
        if (!device) {
            return QStringLiteral("kyr run: --to takes HOST:PORT, not '%1'").arg(address);
        }
        options.devices.push_back(std::move(*device));
    }
    if (devicesFile.isEmpty()) {
        return {};
    }
    std::string error;
    const auto bytes = ReadBoundedFile(std::filesystem::path(devicesFile.toStdU16String()),
                                       kMaxDevicesFileBytes, FileKinds::Streams, error);
    if (!bytes) {
        return QStringLiteral("kyr run: cannot read %1: %2")
            .arg(devicesFile, QString::fromStdString(error));
    }
    const ParsedDeviceList list = ParseDeviceList(*bytes);
    if (list.error) {
        return QStringLiteral("%1:%2: %3")
            .arg(devicesFile)
            .arg(list.error->line)
            .arg(QString::fromStdString(list.error->message));
    }
    options.devices.insert(options.devices.end(), list.devices.begin(), list.devices.end());
    return {};
}

// Names label the results and the transcripts: two devices may not share one.
QString RepeatedName(const std::vector<Device>& devices) {
    for (std::size_t i = 0; i < devices.size(); ++i) {
        for (std::size_t j = i + 1; j < devices.size(); ++j) {
            if (devices[i].name == devices[j].name) {
                return QStringLiteral("the device '%1' is named twice")
                    .arg(QString::fromStdString(devices[i].name));
            }
        }
    }
    return {};
}

}  // namespace

QList<QCommandLineOption> RunOptionTable() {
    QList<QCommandLineOption> table = {
        QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                           QStringLiteral("Displays this help.")),
        QCommandLineOption(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                           QStringLiteral("Displays the version of kyr.")),
        Option("check", "Reads the plan and lists every error; sends nothing."),
        Option("to", "A device to run the plan on (repeatable).", "HOST:PORT"),
        Option("devices", "A file of lines NAME HOST:PORT [FIRMWARE] [KEY=VALUE ...].", "FILE"),
        Option("settings", "The console's TestApp.ini for the services.", "FILE"),
        Option("firmware", "The firmware by selector index or caption.", "FW"),
        Option("user", "The login user name (default Admin).", "NAME"),
        Option("jobs", "At most N devices at once (default all, up to 64).", "N"),
        Option("junit", "Writes a JUnit XML report.", "FILE"),
        Option("out", "Writes the session's transcript (one device).", "FILE"),
        Option("out-dir", "Writes one transcript per device, NAME.jsonl.", "DIR"),
        Option("append", "Adds this run to an existing transcript as a new recording."),
        Option("force", "Replaces an existing transcript."),
        Option("timeout", "Waits at most MS for an answer (default 5000).", "MS"),
        Option("quiet", "Prints only failures and the summary."),
        Option("max-request-bytes", "A send step's body at most (default 16M).", "SIZE"),
        Option("max-answer-bytes", "An answer's body at most (default 16M).", "SIZE"),
    };
    table.append(SoakOptionTable());
    return table;
}

RunOptionsResult ParseRunOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs a test plan against one or more devices, with the console's own requests.\n"
        "The login password comes from the environment variable KYR_PASSWORD.\n"
        "Without --settings the services come from the console's own TestApp.ini.\n"
        "Exit code: 0 every step passed, 1 a step failed, was skipped or interrupted,\n"
        "2 bad plan, bad use, a device that cannot be reached or a report that cannot be\n"
        "written, 130 or 143 stopped by SIGINT or SIGTERM (the report is still written)."));
    parser.addPositionalArgument(QStringLiteral("PLAN"), QStringLiteral("The plan file."));
    parser.addOptions(RunOptionTable());

    for (const QString& argument : arguments) {
        if (argument == QStringLiteral("--password") ||
            argument.startsWith(QStringLiteral("--password="))) {
            return Bad(QStringLiteral(
                "the password is never given on the command line: set KYR_PASSWORD"));
        }
    }
    if (!parser.parse(QStringList{QStringLiteral("kyr run")} + arguments)) {
        return Bad(parser.errorText() + QStringLiteral(" (see 'kyr run --help')"));
    }
    if (parser.isSet(QStringLiteral("help"))) {
        QString text = parser.helpText();
        // The usage line names the program as it was started; say what to type.
        const QString usage =
            QStringLiteral("Usage: %1").arg(QCoreApplication::arguments().value(0));
        text.replace(usage, QStringLiteral("Usage: kyr run"));
        return RunOptionsResult{std::nullopt, text, true};
    }
    if (parser.isSet(QStringLiteral("version"))) {
        return RunOptionsResult{std::nullopt, cli::VersionLine() + QLatin1Char('\n'), true};
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        return Bad(QStringLiteral("give one plan file (kyr run PLAN --to HOST:PORT)"));
    }
    RunOptions options;
    options.planPath = positional.front();
    options.check = parser.isSet(QStringLiteral("check"));
    if (QString error = ReadDevices(parser.values(QStringLiteral("to")),
                                    parser.value(QStringLiteral("devices")), options);
        !error.isEmpty()) {
        return RunOptionsResult{std::nullopt, error, false};  // "FILE:LINE: ..." as it is
    }
    options.maxRequestBytes = kDefaultMaxRequestBytes;
    options.maxAnswerBytes = AnswerReader::kDefaultMaxBody;
    for (const auto& [option, value] :
         {std::pair{QStringLiteral("max-request-bytes"), &options.maxRequestBytes},
          std::pair{QStringLiteral("max-answer-bytes"), &options.maxAnswerBytes}}) {
        if (parser.isSet(option)) {
            const auto bytes = ByteCount(parser.value(option));
            if (!bytes) {
                return Bad(
                    QStringLiteral("--%1 takes a size from 1 byte to 4G (like 64M), not '%2'")
                        .arg(option, parser.value(option)));
            }
            *value = *bytes;
        }
    }
    if (options.devices.empty() && !options.check) {
        return Bad(QStringLiteral("name a device with --to HOST:PORT or --devices FILE"));
    }
    if (QString error = RepeatedName(options.devices); !error.isEmpty()) {
        return Bad(error);
    }
    options.settingsPath = parser.value(QStringLiteral("settings"));
    if (parser.isSet(QStringLiteral("firmware"))) {
        const auto index = FindFirmware(parser.value(QStringLiteral("firmware")).toStdString());
        if (!index) {
            return Bad(QStringLiteral("unknown firmware '%1' (0 to 5, or a caption like 'V 5.0')")
                           .arg(parser.value(QStringLiteral("firmware"))));
        }
        options.firmware = *index;
    } else {
        options.firmware = kDefaultFirmwareIndex;
    }
    if (parser.isSet(QStringLiteral("user"))) {
        options.user = parser.value(QStringLiteral("user")).toStdString();
    }
    const int count = static_cast<int>(options.devices.size());
    options.jobs = std::min(count, kMostJobs);
    if (parser.isSet(QStringLiteral("jobs"))) {
        const auto n = Positive(parser.value(QStringLiteral("jobs")));
        if (!n) {
            return Bad(QStringLiteral("--jobs takes a number from 1 up"));
        }
        options.jobs = std::min({*n, count, kMostJobs});
    }
    if (parser.isSet(QStringLiteral("timeout"))) {
        const auto ms = Positive(parser.value(QStringLiteral("timeout")));
        if (!ms) {
            return Bad(QStringLiteral("--timeout takes milliseconds from 1 up"));
        }
        options.timeoutMs = *ms;
    }
    options.junitPath = parser.value(QStringLiteral("junit"));
    options.outPath = parser.value(QStringLiteral("out"));
    options.outDir = parser.value(QStringLiteral("out-dir"));
    options.appendOut = parser.isSet(QStringLiteral("append"));
    options.replaceOut = parser.isSet(QStringLiteral("force"));
    if (options.appendOut && options.replaceOut) {
        return Bad(QStringLiteral("--append and --force exclude each other"));
    }
    if (!options.outPath.isEmpty() && !options.outDir.isEmpty()) {
        return Bad(QStringLiteral("give --out or --out-dir, not both"));
    }
    if (!options.outPath.isEmpty() && count > 1) {
        return Bad(QStringLiteral("--out writes one device's transcript; use --out-dir DIR"));
    }
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    if (QString error = ReadSoakOptions(parser, options); !error.isEmpty()) {
        return Bad(error);
    }
    return RunOptionsResult{std::move(options), {}, false};
}

}  // namespace kyr
