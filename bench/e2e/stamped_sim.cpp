// kyr-sim with a time stamp on every request it acts on: kyr-sim's own main(),
// except that each login, logout, splice and mux line of its report goes out
// as "stamp 0 NS LINE", NS being the monotonic clock that every process of the
// machine shares. The benchmark reads from these when each request reached
// the device, on the device's side of the socket.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>

#include "sim/sim_options.h"
#include "sim/sim_server.h"

namespace {

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsRequestLine(const QString& line) {
    for (const char* start : {"login ", "logout", "splice ", "mux "}) {
        if (line.startsWith(QLatin1String(start))) {
            return true;
        }
    }
    return false;
}

// As kyr-sim prints: every line out at once.
void PrintLine(std::FILE* stream, const QString& line) {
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
        PrintLine(commandLine.exitCode == 0 ? stdout : stderr, commandLine.message.trimmed());
        return commandLine.exitCode;
    }
    kyr::sim::SimServer server(*commandLine.options, [](const QString& line) {
        // The moment first, before the line is even formatted.
        const std::int64_t now = NowNs();
        PrintLine(stdout,
                  IsRequestLine(line) ? QStringLiteral("stamp 0 %1 %2").arg(now).arg(line) : line);
    });
    QString error;
    if (!server.start(&error)) {
        PrintLine(stderr, QStringLiteral("kyr-sim: ") + error);
        return 1;
    }
    PrintLine(stdout, server.listeningLine());
    return QCoreApplication::exec();
}
