#include "console/command_line.h"

#include <QCommandLineParser>

#include "console/record_option.h"
#include "kyr_version.h"

namespace kyr {
namespace {

constexpr int kUsageError = 2;

// The options QGuiApplication and QApplication read themselves; those with a
// value take it as the next argument.
QList<QCommandLineOption> ToolkitOptions() {
    QList<QCommandLineOption> options;
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "style",
                             "stylesheet", "session", "display", "geometry", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "qmljsdebugger"}) {
        options.append(
            QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("v")));
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        options.append(QCommandLineOption(QString::fromLatin1(name)));
    }
    for (auto& option : options) {
        option.setFlags(QCommandLineOption::HiddenFromHelp);
    }
    return options;
}

// A command line answered on the terminal, without the window.
ConsoleCommandLine Answer(QString message, int exitCode) {
    ConsoleCommandLine answer;
    answer.openWindow = false;
    answer.message = std::move(message);
    answer.exitCode = exitCode;
    return answer;
}

}  // namespace

ConsoleCommandLine ParseConsoleCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform offscreen).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Test console for the XML control interface of a KYR-1000 device: it "
                       "sends login, groom splice and output mux requests over one TCP "
                       "connection and shows the exact text sent and received."));
    // Not addHelpOption(): it also adds --help-all, which parse() leaves unanswered.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    parser.addOption(help);
    const auto version = parser.addVersionOption();
    const QCommandLineOption record = RecordOption();
    parser.addOption(record);
    const QCommandLineOption exchanges(
        QStringLiteral("exchanges"),
        QStringLiteral("Opens <file> (a transcript or a packet capture) in the Exchanges window "
                       "at start, read only."),
        QStringLiteral("file"));
    parser.addOption(exchanges);
    parser.addOptions(ToolkitOptions());
    const QString name = QStringLiteral("kyr-console");
    if (!parser.parse(arguments)) {
        return Answer(name + QStringLiteral(": ") + parser.errorText(), kUsageError);
    }
    if (parser.isSet(help)) {
        // Without an application object the parser cannot know the program's name.
        return Answer(parser.helpText().replace(QStringLiteral("<executable_name>"), name), 0);
    }
    if (parser.isSet(version)) {
        return Answer(name + u' ' + QString::fromLatin1(version::kText), 0);
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Answer(name + QStringLiteral(": unexpected argument: ") +
                          parser.positionalArguments().constFirst(),
                      kUsageError);
    }
    ConsoleCommandLine openWindow;
    openWindow.recordFile = parser.value(record);
    openWindow.exchangesFile = parser.value(exchanges);
    return openWindow;
}

}  // namespace kyr
