#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "console/main_window.h"
#include "console/record_option.h"
#include "console/session_recorder.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption record = kyr::RecordOption();
    parser.addOption(record);
    parser.process(app);

    kyr::MainWindow window(kyr::MainWindow::DefaultSettingsPath());
    if (parser.isSet(record)) {
        QString error;
        if (!window.Recorder().RecordTo(parser.value(record), &error)) {
            std::fprintf(stderr, "kyr-console: --record: %s\n", qPrintable(error));
            return 2;
        }
    }
    window.show();
    return QApplication::exec();
}
