#include <unistd.h>
#include <QCoreApplication>
#include <cstdio>

#include "sim/sim_options.h"
#include "sim/sim_server.h"
#include "util/line_printer.h"

namespace {

// Every line goes out at once: tests and scripts read the port from the first
// line while the simulator keeps running.
void printLine(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Qt's own event dispatcher rather than GLib's: with thousands of
    // connections open, GLib's per-descriptor bookkeeping on every turn of
    // the loop doubled the time a burst of connections kept a new one waiting.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kyr-sim"));
    const auto commandLine = kyr::sim::parseCommandLine(QCoreApplication::arguments(),
                                                        qEnvironmentVariable("KYR_PASSWORD"));
    if (!commandLine.options) {
        const QString prefix = commandLine.exitCode == 0 ? QString() : QStringLiteral("kyr-sim: ");
        printLine(commandLine.exitCode == 0 ? stdout : stderr,
                  prefix + commandLine.message.trimmed());
        return commandLine.exitCode;
    }
    // What happens is printed by a thread of its own from a bounded queue: a
    // stdout nobody reads (or that closes) never holds up or ends serving.
    kyr::LinePrinter lines(STDOUT_FILENO);
    const auto print = [&lines](const QString& line) {
        const QByteArray bytes = line.toUtf8();
        lines.Print(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    };
    kyr::sim::SimServer server(*commandLine.options, print);
    QString error;
    if (!server.start(&error)) {
        printLine(stderr, QStringLiteral("kyr-sim: ") + error);
        return 1;
    }
    print(server.listeningLine());
    return QCoreApplication::exec();
}
