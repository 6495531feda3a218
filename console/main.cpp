#include <QApplication>
#include <cstdio>

#include "console/command_line.h"
#include "console/display_guard.h"
#include "console/exchanges_access.h"
#include "console/exchanges_window.h"
#include "console/main_window.h"
#include "console/session_recorder.h"
#include "console/startup_style.h"

namespace {

QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before the application object: it would need a display to exist at all.
    const auto commandLine = kyr::ParseConsoleCommandLine(ArgumentsOf(argc, argv));
    if (!commandLine.openWindow) {
        const QByteArray text = commandLine.message.trimmed().toLocal8Bit() + '\n';
        std::fputs(text.constData(), commandLine.exitCode == 0 ? stdout : stderr);
        return commandLine.exitCode;
    }
    kyr::ChooseStartupStyle(argc, argv);
    kyr::DisplayGuard noDisplay;  // one line and exit 2, not the toolkit's abort
    QApplication app(argc, argv);
    noDisplay.Release();
    kyr::MainWindow window(kyr::MainWindow::DefaultSettingsPath());
    if (!commandLine.recordFile.isEmpty()) {
        QString error;
        if (!window.Recorder().RecordTo(commandLine.recordFile, &error)) {
            std::fprintf(stderr, "kyr-console: --record: %s\n", qPrintable(error));
            return 2;
        }
    }
    window.show();
    if (!commandLine.exchangesFile.isEmpty()) {
        window.Exchanges().ShowWindow();
        // Said on stdout, for a script that times the opening of a big file.
        kyr::ExchangesWindow* exchanges = window.Exchanges().Window();
        const auto say = [](const char* what) {
            std::printf("kyr-console: --exchanges: %s\n", what);
            std::fflush(stdout);
        };
        QObject::connect(exchanges, &kyr::ExchangesWindow::FileIndexed, exchanges,
                         [say] { say("indexed"); });
        if (exchanges->OpenTranscriptAndSay(commandLine.exchangesFile)) {
            say("first rows shown");
            if (!exchanges->FileBeingRead()) {
                say("indexed");
            }
        }
    }
    return QApplication::exec();
}
