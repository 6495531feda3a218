#include <QCoreApplication>
#include <cstdio>

#include "sim/sim_options.h"
#include "sim/sim_server.h"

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
    kyr::sim::SimServer server(*commandLine.options,
                               [](const QString& line) { printLine(stdout, line); });
    QString error;
    if (!server.start(&error)) {
        printLine(stderr, QStringLiteral("kyr-sim: ") + error);
        return 1;
    }
    printLine(stdout, server.listeningLine());
    return QCoreApplication::exec();
}
