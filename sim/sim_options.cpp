#include "sim/sim_options.h"

#include <QCommandLineParser>
#include <functional>
#include <limits>
#include <variant>

#include "kyr_version.h"

namespace kyr::sim {
namespace {

constexpr int kUsageError = 2;

struct Flags {
    QCommandLineOption listen{QStringLiteral("listen"),
                              QStringLiteral("Listen on HOST:PORT (default 127.0.0.1:8080)."),
                              QStringLiteral("host:port")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Listen on port N of the host; 0 picks a free port."),
                            QStringLiteral("n")};
    QCommandLineOption user{QStringLiteral("user"),
                            QStringLiteral("User name a login must carry (default Admin)."),
                            QStringLiteral("name"), QStringLiteral("Admin")};
    QCommandLineOption log{QStringLiteral("log"),
                           QStringLiteral("Append every exchange to FILE as one JSON line, "
                                          "passwords masked."),
                           QStringLiteral("file")};
    QCommandLineOption split{QStringLiteral("split"),
                             QStringLiteral("Write every answer in N pieces."),
                             QStringLiteral("n")};
    QCommandLineOption splitDelay{
        QStringLiteral("split-delay"),
        QStringLiteral("Pause MS milliseconds between pieces (default 20)."), QStringLiteral("ms")};
    QCommandLineOption pair{QStringLiteral("pair"),
                            QStringLiteral("Write every answer twice in one write, so two answers "
                                           "arrive together.")};
    QCommandLineOption delay{QStringLiteral("delay"),
                             QStringLiteral("Pause MS milliseconds before every answer."),
                             QStringLiteral("ms")};
    QCommandLineOption silentGroom{
        QStringLiteral("silent-groom"),
        QStringLiteral("Carry out groom requests but never answer them.")};
    QCommandLineOption closeAfter{QStringLiteral("close-after"),
                                  QStringLiteral("Close a connection after N answers."),
                                  QStringLiteral("n")};
    QCommandLineOption badBytes{QStringLiteral("bad-bytes"),
                                QStringLiteral("Put bytes that are not UTF-8, and NULs, into every "
                                               "answer body, after the response start tag.")};
    QCommandLineOption bodyBytes{QStringLiteral("body-bytes"),
                                 QStringLiteral("Pad every answer body to N bytes."),
                                 QStringLiteral("n")};
    // Firmware faults: what the answers say, not how they travel.
    QCommandLineOption forgetSession{
        QStringLiteral("forget-session-after"),
        QStringLiteral("Forget a session after its Nth groom: later requests in it are "
                       "answered \"unknown session\"."),
        QStringLiteral("n")};
    QCommandLineOption muxEchoesPrevious{
        QStringLiteral("mux-echoes-previous-id"),
        QStringLiteral("Answer an output mux update with the previous request's id.")};
    QCommandLineOption logoutKept{
        QStringLiteral("logout-kept-during-sweep"),
        QStringLiteral("Answer a logout that comes right after a groom \"ok\" but keep its "
                       "session open.")};
    QCommandLineOption redundancyWrongOutput{
        QStringLiteral("redundancy-wrong-output"),
        QStringLiteral("Splice a groom's redundant input onto the output spliced before it "
                       "instead of its own.")};
    QCommandLineOption loseAnswer{
        QStringLiteral("lose-answer-after-pieces"),
        QStringLiteral("Carry out, but never answer, a request that came in more than K reads."),
        QStringLiteral("k")};
};

CommandLine failure(const QString& message) {
    return {std::nullopt, message, kUsageError};
}

// A whole number in [low, high] from an option, or nothing.
std::optional<qint64> number(const QCommandLineParser& parser, const QCommandLineOption& option,
                             qint64 low, qint64 high) {
    bool ok = false;
    const qint64 value = parser.value(option).toLongLong(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// HOST:PORT, with IPv6 hosts in brackets; "localhost" means the IPv4 loopback.
bool readListen(const QString& text, SimOptions& options) {
    const auto colon = text.lastIndexOf(u':');
    if (colon <= 0) {
        return false;
    }
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        host = host.mid(1, host.size() - 2);
    }
    bool portOk = false;
    const uint port = text.mid(colon + 1).toUInt(&portOk);
    const QHostAddress address = host == QLatin1String("localhost")
                                     ? QHostAddress(QHostAddress::LocalHost)
                                     : QHostAddress(host);
    if (address.isNull() || !portOk || port > std::numeric_limits<quint16>::max()) {
        return false;
    }
    options.host = address;
    options.port = static_cast<quint16>(port);
    return true;
}

struct NumberFlag {
    const QCommandLineOption& option;
    qint64 low;
    qint64 high;
    std::function<void(qint64)> store;
};

std::optional<QString> readNumbers(const QCommandLineParser& parser,
                                   const QList<NumberFlag>& flags) {
    for (const auto& flag : flags) {
        if (!parser.isSet(flag.option)) {
            continue;
        }
        const auto value = number(parser, flag.option, flag.low, flag.high);
        if (!value) {
            return QStringLiteral("--%1 needs a whole number from %2 to %3")
                .arg(flag.option.names().constFirst())
                .arg(flag.low)
                .arg(flag.high);
        }
        flag.store(*value);
    }
    return std::nullopt;
}

// The flags' values, or why they cannot be used.
std::variant<SimOptions, QString> readOptions(const QCommandLineParser& parser, const Flags& flags,
                                              const QString& password) {
    SimOptions options;
    if (parser.isSet(flags.listen) && !readListen(parser.value(flags.listen), options)) {
        return QStringLiteral("--listen needs HOST:PORT, for example 127.0.0.1:8080");
    }
    options.accepted = {parser.value(flags.user), password};
    options.logFile = parser.value(flags.log);
    auto& faults = options.faults;
    faults.pair = parser.isSet(flags.pair);
    faults.silentGroom = parser.isSet(flags.silentGroom);
    faults.badBytes = parser.isSet(flags.badBytes);
    faults.quirks.muxEchoesPreviousId = parser.isSet(flags.muxEchoesPrevious);
    faults.quirks.logoutKeptDuringSweep = parser.isSet(flags.logoutKept);
    faults.redundancyOnWrongOutput = parser.isSet(flags.redundancyWrongOutput);
    constexpr qint64 kHour = 3600 * 1000;
    const auto problem = readNumbers(
        parser,
        {
            {flags.port, 0, 65535, [&](qint64 v) { options.port = static_cast<quint16>(v); }},
            {flags.split, 1, 1 << 20, [&](qint64 v) { faults.splitPieces = int(v); }},
            {flags.splitDelay, 0, kHour, [&](qint64 v) { faults.splitDelayMs = int(v); }},
            {flags.delay, 0, kHour, [&](qint64 v) { faults.delayMs = int(v); }},
            {flags.closeAfter, 1, 1 << 30, [&](qint64 v) { faults.closeAfter = int(v); }},
            {flags.bodyBytes, 0, 1LL << 30, [&](qint64 v) { faults.bodyBytes = v; }},
            {flags.forgetSession, 1, 1 << 30,
             [&](qint64 v) { faults.quirks.forgetSessionAfterGrooms = int(v); }},
            {flags.loseAnswer, 1, 1 << 30,
             [&](qint64 v) { faults.loseAnswerAfterPieces = int(v); }},
        });
    if (problem) {
        return *problem;
    }
    return options;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& password) {
    const Flags flags;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Simulates a KYR-1000 device's XML control port for the test console. "
                       "A login must carry the password in the environment variable "
                       "KYR_PASSWORD (empty when unset)."));
    // Not addHelpOption(): it also adds --help-all, which parse() leaves unanswered.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    parser.addOption(help);
    const auto version = parser.addVersionOption();
    parser.addOptions({flags.listen, flags.port, flags.user, flags.log, flags.split,
                       flags.splitDelay, flags.pair, flags.delay, flags.silentGroom,
                       flags.closeAfter, flags.badBytes, flags.bodyBytes, flags.forgetSession,
                       flags.muxEchoesPrevious, flags.logoutKept, flags.redundancyWrongOutput,
                       flags.loseAnswer});
    if (!parser.parse(arguments)) {
        if (parser.unknownOptionNames().contains(QStringLiteral("password"))) {
            return failure(QStringLiteral("no --password: put the password in KYR_PASSWORD"));
        }
        return failure(parser.errorText());
    }
    if (parser.isSet(help)) {
        // The usage line names the program as it was called; the manual page
        // made from this text wants its plain name.
        QString text = parser.helpText();
        text.replace(QStringLiteral("Usage: ") + arguments.value(0),
                     QStringLiteral("Usage: kyr-sim"));
        return {std::nullopt, text, 0};
    }
    if (parser.isSet(version)) {
        return {std::nullopt, QStringLiteral("kyr-sim ") + QString::fromLatin1(version::kText), 0};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return failure(QStringLiteral("unexpected argument: ") +
                       parser.positionalArguments().constFirst());
    }
    auto options = readOptions(parser, flags, password);
    if (const auto* problem = std::get_if<QString>(&options)) {
        return failure(*problem);
    }
    return {std::get<SimOptions>(std::move(options)), QString(), 0};
}

}  // namespace kyr::sim
