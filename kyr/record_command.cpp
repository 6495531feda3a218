#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpServer>

#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/proxy_connection.h"
#include "kyr/quit_on_signal.h"
#include "kyr/transcript_output.h"
#include "kyr_version.h"
#include "sim/connection_acceptor.h"
#include "transcript/background_writer.h"
#include "transcript/iso_time.h"
#include "transcript/transcript_recorder.h"

namespace kyr::cli {
namespace {

struct RecordOptions {
    HostPort listen;
    HostPort device;
    QString out;
    ExistingTranscript existing = ExistingTranscript::Refuse;
};

std::optional<RecordOptions> ReadOptions(QCommandLineParser& p, const QString& command,
                                         int& exitCode) {
    const QString listen = p.value(QStringLiteral("listen"));
    const QString to = p.value(QStringLiteral("to"));
    const QString out = p.value(QStringLiteral("out"));
    if (listen.isEmpty() || to.isEmpty() || out.isEmpty()) {
        exitCode = Fail(command, QStringLiteral("--listen, --to and --out are all needed"));
        return std::nullopt;
    }
    QString error;
    const auto l = ParseHostPort(listen, true, error);
    const auto d = l ? ParseHostPort(to, false, error) : std::nullopt;
    if (!l || !d || !p.positionalArguments().isEmpty()) {
        exitCode = Fail(
            command,
            l && d
                ? QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().value(0))
                : error);
        return std::nullopt;
    }
    const bool append = p.isSet(QStringLiteral("append"));
    const bool force = p.isSet(QStringLiteral("force"));
    if (append && force) {
        exitCode = Fail(command, QStringLiteral("--append and --force exclude each other"));
        return std::nullopt;
    }
    return RecordOptions{*l, *d, out,
                         append  ? ExistingTranscript::Append
                         : force ? ExistingTranscript::Replace
                                 : ExistingTranscript::Refuse};
}

QString ToolText(const QString& command) {
    return QStringLiteral("%1 %2.%3.%4")
        .arg(command)
        .arg(version::kMajor)
        .arg(version::kMinor)
        .arg(version::kRevision);
}

}  // namespace

int RunRecord(const QStringList& arguments) {
    const QString command = arguments.value(0);
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Forwards every client connection to the device unchanged and records both\n"
                       "directions, with times, to a transcript (passwords masked in the copy).\n"
                       "An existing transcript is never emptied: without --append or --force\n"
                       "the command refuses it."));
    p.addOptions({
        {QStringLiteral("listen"), QStringLiteral("Listen on HOST:PORT (port 0 picks one)."),
         QStringLiteral("host:port")},
        {QStringLiteral("to"), QStringLiteral("The device at HOST:PORT ([::1]:PORT for IPv6)."),
         QStringLiteral("host:port")},
        {QStringLiteral("out"), QStringLiteral("Write the transcript to FILE."),
         QStringLiteral("file")},
        {QStringLiteral("append"),
         QStringLiteral("FILE exists: add this recording after it (a new segment).")},
        {QStringLiteral("force"),
         QStringLiteral("FILE exists: replace it (written to a new name, then renamed).")},
    });
    if (const auto exit = ParseOrExplain(p, arguments)) {
        return *exit;
    }
    int exitCode = 0;
    const auto options = ReadOptions(p, command, exitCode);
    if (!options) {
        return exitCode;
    }

    // Lines are made and written on a thread of their own: forwarding never waits for the disk.
    BackgroundTranscriptWriter writer;
    const TranscriptHeader header{1, IsoUtcMs(WallClockMs()), ToolText(command).toStdString(),
                                  options->device.Text().toStdString()};
    QString error;
    if (!OpenTranscriptOutput(writer, options->out, header, options->existing, error)) {
        return Fail(command, error);
    }
    bool writeFailed = false;
    TranscriptRecorder recorder([&](const Record& r) {
        if (!writer.Append(r) && !writeFailed) {
            writeFailed = true;
            PrintError(command + QStringLiteral(": ") + QString::fromStdString(writer.LastError()));
            QCoreApplication::exit(2);
        }
    });

    QTcpServer server;
    QString listenError;
    if (!ListenOn(server, options->listen, listenError)) {
        return Fail(command, listenError);
    }
    LinePrinter out(STDOUT_FILENO);
    const auto print = PrintVia(out);
    kyr::sim::ConnectionAcceptor acceptor(
        server,
        [&](qintptr descriptor) {
            auto* c = new ProxyConnection(static_cast<int>(descriptor), options->device, recorder,
                                          print, &server);
            // Queued: the descriptors close with the connection's children,
            // after this signal.
            QObject::connect(c, &QObject::destroyed, &acceptor,
                             &kyr::sim::ConnectionAcceptor::descriptorFreed, Qt::QueuedConnection);
        },
        print);
    acceptor.start();
    QuitOnSignals();
    print(QStringLiteral("%1 listening on %2").arg(command, ListeningText(server)));
    const int code = QCoreApplication::exec();
    server.close();
    // Connections still open are closed and recorded as closed.
    for (ProxyConnection* c : server.findChildren<ProxyConnection*>()) {
        QObject::disconnect(c, &QObject::destroyed, nullptr, nullptr);
        c->Shut();
        delete c;
    }
    if (!writer.Close() && !writeFailed) {
        writeFailed = true;
        PrintError(command + QStringLiteral(": ") + QString::fromStdString(writer.LastError()));
    }
    return writeFailed ? 2 : code;
}

}  // namespace kyr::cli
