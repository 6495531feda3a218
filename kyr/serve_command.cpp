#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/quit_on_signal.h"
#include "kyr/recorded_device.h"
#include "kyr/serve_connection.h"
#include "kyr/transcript_input.h"

namespace kyr::cli {

int RunServe(const QStringList& arguments) {
    const QString command = arguments.value(0);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Plays the device of a transcript: each request is answered with the recorded\n"
        "answer of the next unused recorded exchange with the same request id, command\n"
        "and category, in its recorded pieces. A request that matches none gets an\n"
        "error answer with reason=\"not in transcript\"."));
    p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The transcript."));
    p.addOptions({
        {QStringLiteral("listen"), QStringLiteral("Listen on HOST:PORT (port 0 picks one)."),
         QStringLiteral("host:port")},
        {QStringLiteral("pace"),
         QStringLiteral("'recorded' keeps the recorded delays before and between pieces."),
         QStringLiteral("recorded")},
    });
    p.addOption(MaxLineOption());
    if (const auto exit = ParseOrExplain(p, arguments)) {
        return *exit;
    }
    if (p.positionalArguments().size() != 1) {
        return Fail(command, QStringLiteral("one transcript FILE is needed"));
    }
    const QString pace = p.value(QStringLiteral("pace"));
    if (!pace.isEmpty() && pace != QStringLiteral("recorded")) {
        return Fail(command, QStringLiteral("--pace takes 'recorded', not '%1'").arg(pace));
    }
    QString error;
    const QString listenText = p.value(QStringLiteral("listen"));
    const auto listen = ParseHostPort(listenText, true, error);
    if (listenText.isEmpty() || !listen) {
        return Fail(command,
                    listenText.isEmpty() ? QStringLiteral("--listen HOST:PORT is needed") : error);
    }
    const auto transcript = LoadTranscript(command, p.positionalArguments().constFirst(), p);
    if (!transcript) {
        return 2;
    }
    RecordedDevice device(*transcript);

    QTcpServer server;
    if (!ListenOn(server, *listen, error)) {
        return Fail(command, error);
    }
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            new ServeConnection(socket, ++connections, device, !pace.isEmpty(), PrintLine, &server);
        }
    });
    QuitOnSignals();
    PrintLine(QStringLiteral("%1 listening on %2:%3 (%4 recorded exchanges)")
                  .arg(command, server.serverAddress().toString())
                  .arg(server.serverPort())
                  .arg(device.ExchangeCount()));
    return QCoreApplication::exec();
}

}  // namespace kyr::cli
