#include <QCoreApplication>
#include <QTimer>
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

// The lines of what happens, written together once the event loop has done
// what is ready: a burst of thousands of connections then costs one write
// to the pipe, not one each, and no line waits longer than that turn.
class EventLines {
  public:
    void print(const QString& line) {
        m_pending += line.toUtf8();
        m_pending += '\n';
        if (!m_flushQueued) {
            m_flushQueued = true;
            QTimer::singleShot(0, [this] { flush(); });
        }
    }

  private:
    void flush() {
        m_flushQueued = false;
        std::fwrite(m_pending.constData(), 1, static_cast<std::size_t>(m_pending.size()), stdout);
        std::fflush(stdout);
        m_pending.clear();
    }

    QByteArray m_pending;
    bool m_flushQueued = false;
};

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
    EventLines lines;
    kyr::sim::SimServer server(*commandLine.options,
                               [&lines](const QString& line) { lines.print(line); });
    QString error;
    if (!server.start(&error)) {
        printLine(stderr, QStringLiteral("kyr-sim: ") + error);
        return 1;
    }
    printLine(stdout, server.listeningLine());
    return QCoreApplication::exec();
}
