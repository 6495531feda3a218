#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpServer>

#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/quit_on_signal.h"
#include "kyr/recorded_device.h"
#include "kyr/serve_connection.h"
#include "kyr/serve_summary.h"
#include "kyr/transcript_input.h"
#include "kyr/transcript_output.h"
#include "kyr_version.h"
#include "sim/connection_acceptor.h"
#include "transcript/iso_time.h"

namespace kyr::cli {
namespace {

struct ServeOptions {
    HostPort listen;
    ServeSettings settings;
    bool shared = false;
    bool exitWhenDone = false;
    QString recordNew;
};

void AddServeOptions(QCommandLineParser& p) {
    p.setApplicationDescription(QStringLiteral(
        "Plays the device of a transcript (every recording in the file): each request is\n"
        "answered with the recorded answer of the next unused recorded exchange with the\n"
        "same request id, command and category, in its recorded pieces. Each client\n"
        "connection replays the transcript from its beginning (--shared: one replay for\n"
        "all). A request that matches none gets an error answer with reason=\"not in\n"
        "transcript\", or with --fallthrough the answer of a real device.\n"
        "At the end (SIGINT, SIGTERM, or --exit-when-done) a summary is printed: exchanges\n"
        "played, requests not in the transcript, recorded exchanges never asked for.\n"
        "Exit status: 0, 1 when any request was not in the transcript, 2 on bad use."));
    p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The transcript."));
    p.addOptions({
        {QStringLiteral("listen"),
         QStringLiteral("Listen on HOST:PORT (port 0 picks one; [::1]:PORT for IPv6)."),
         QStringLiteral("host:port")},
        {QStringLiteral("pace"),
         QStringLiteral("'recorded' keeps the recorded delays before and between pieces."),
         QStringLiteral("recorded")},
        {QStringLiteral("shared"),
         QStringLiteral("One replay for all connections: a connection goes on where the last "
                        "one stopped (a device whose state spans connections).")},
        {QStringLiteral("fallthrough"),
         QStringLiteral("Ask the device at HOST:PORT what the transcript does not hold, and "
                        "pass its answer on."),
         QStringLiteral("host:port")},
        {QStringLiteral("record-new"),
         QStringLiteral("With --fallthrough: record those exchanges to FILE (a new recording "
                        "after what FILE holds; it may be the transcript itself)."),
         QStringLiteral("file")},
        {QStringLiteral("exit-when-done"),
         QStringLiteral("End, with the summary, when the last client connection closes.")},
    });
    p.addOption(MaxLineOption());
}

std::optional<ServeOptions> ReadServeOptions(const QCommandLineParser& p, const QString& command,
                                             int& exitCode) {
    auto fail = [&](const QString& message) {
        exitCode = Fail(command, message);
        return std::nullopt;
    };
    if (p.positionalArguments().size() != 1) {
        return fail(QStringLiteral("one transcript FILE is needed"));
    }
    ServeOptions o;
    const QString pace = p.value(QStringLiteral("pace"));
    if (!pace.isEmpty() && pace != QStringLiteral("recorded")) {
        return fail(QStringLiteral("--pace takes 'recorded', not '%1'").arg(pace));
    }
    o.settings.paced = !pace.isEmpty();
    QString error;
    const QString listenText = p.value(QStringLiteral("listen"));
    const auto listen = ParseHostPort(listenText, true, error);
    if (listenText.isEmpty() || !listen) {
        return fail(listenText.isEmpty() ? QStringLiteral("--listen HOST:PORT is needed") : error);
    }
    o.listen = *listen;
    if (p.isSet(QStringLiteral("fallthrough"))) {
        const auto device = ParseHostPort(p.value(QStringLiteral("fallthrough")), false, error);
        if (!device) {
            return fail(error);
        }
        o.settings.fallthrough = *device;
    }
    o.recordNew = p.value(QStringLiteral("record-new"));
    if (!o.recordNew.isEmpty() && !o.settings.fallthrough) {
        return fail(QStringLiteral("--record-new needs --fallthrough"));
    }
    o.shared = p.isSet(QStringLiteral("shared"));
    o.exitWhenDone = p.isSet(QStringLiteral("exit-when-done"));
    return o;
}

}  // namespace

int RunServe(const QStringList& arguments) {
    const QString command = arguments.value(0);
    QCommandLineParser p;
    AddServeOptions(p);
    if (const auto exit = ParseOrExplain(p, arguments)) {
        return *exit;
    }
    int exitCode = 0;
    auto options = ReadServeOptions(p, command, exitCode);
    if (!options) {
        return exitCode;
    }
    const QString path = p.positionalArguments().constFirst();
    const auto limits = TranscriptLimitsOf(command, p);
    if (!limits) {
        return 2;
    }
    RecordedDevice device;
    TranscriptError loadError;
    bool cutShort = false;
    if (!device.Load(path.toStdString(), *limits, loadError, cutShort)) {
        return Fail(command, QString::fromStdString(loadError.Text()));
    }
    if (cutShort) {
        WarnCutShort(command, path);
    }
    RecordedDevice::Cursor sharedCursor = device.NewCursor();

    // Exchanges asked of the fallthrough device, as a recording of their own.
    BackgroundTranscriptWriter writer;
    bool writeFailed = false;
    TranscriptRecorder recorder([&](const Record& r) {
        if (!writer.Append(r) && !writeFailed) {
            writeFailed = true;
            PrintError(command + QStringLiteral(": ") + QString::fromStdString(writer.LastError()));
        }
    });
    if (!options->recordNew.isEmpty()) {
        const TranscriptHeader header{
            1, IsoUtcMs(WallClockMs()),
            QStringLiteral("%1 %2").arg(command, QString::fromLatin1(version::kText)).toStdString(),
            options->settings.fallthrough->Text().toStdString()};
        QString error;
        if (!OpenTranscriptOutput(writer, options->recordNew, header, ExistingTranscript::Append,
                                  error)) {
            return Fail(command, error);
        }
        options->settings.recordNew = &recorder;
    }

    QTcpServer server;
    QString error;
    if (!ListenOn(server, options->listen, error)) {
        return Fail(command, error);
    }
    LinePrinter out(STDOUT_FILENO);
    const auto print = PrintVia(out);
    ServeTally tally;
    int connections = 0;
    int open = 0;
    kyr::sim::ConnectionAcceptor acceptor(
        server,
        [&](qintptr descriptor) {
            ++open;
            auto* c = new ServeConnection(static_cast<int>(descriptor), ++connections, device,
                                          options->shared ? &sharedCursor : nullptr,
                                          options->settings, tally, print, &server);
            // Told from the event loop: the descriptor closes with the
            // connection's children, after this signal, and accepting anew
            // inside a connection's destructor is best left alone.
            QObject::connect(
                c, &QObject::destroyed, &acceptor,
                [&] {
                    acceptor.descriptorFreed();
                    if (--open == 0 && options->exitWhenDone) {
                        QCoreApplication::quit();
                    }
                },
                Qt::QueuedConnection);
        },
        print);
    acceptor.start();
    QuitOnSignals();
    // Which recordings of the file are played: every one.
    print(QStringLiteral("%1 listening on %2 (%3 recorded exchanges; %4)")
              .arg(command, ListeningText(server))
              .arg(device.ExchangeCount())
              .arg(AllSegmentsNote(path, device.Segments())));
    const int code = QCoreApplication::exec();
    server.close();
    // Connections still open end here; their fallthrough exchanges are recorded as closed.
    for (ServeConnection* c : server.findChildren<ServeConnection*>()) {
        QObject::disconnect(c, &QObject::destroyed, nullptr, nullptr);
        delete c;
    }
    for (const QString& line : SummaryLines(tally, device)) {
        print(line);
    }
    out.Close();
    if (!options->recordNew.isEmpty() && !writer.Close() && !writeFailed) {
        writeFailed = true;
        PrintError(command + QStringLiteral(": ") + QString::fromStdString(writer.LastError()));
    }
    if (writeFailed || code != 0) {
        return 2;
    }
    return tally.notInTranscript > 0 ? 1 : 0;
}

}  // namespace kyr::cli
