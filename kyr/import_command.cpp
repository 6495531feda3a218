#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "kyr/capture_input.h"
#include "kyr/cli_support.h"
#include "kyr/commands.h"
#include "kyr/har_commands.h"
#include "kyr_version.h"

namespace kyr::cli {
namespace {

struct ImportRequest {
    QString input;
    QString out;
    bool force = false;
    capture::ImportOptions options;
};

std::optional<ImportRequest> ReadArguments(const QCommandLineParser& p, QString& error) {
    ImportRequest r;
    if (p.positionalArguments().size() != 1) {
        error = QStringLiteral("one capture FILE is needed");
        return std::nullopt;
    }
    r.input = p.positionalArguments().front();
    r.out = p.value(QStringLiteral("out"));
    if (r.out.isEmpty()) {
        error = QStringLiteral("--out FILE is needed: where the transcript goes");
        return std::nullopt;
    }
    r.force = p.isSet(QStringLiteral("force"));
    const QStringList ports = p.values(QStringLiteral("port"));
    if (!ports.isEmpty()) {
        r.options.ports.clear();
    }
    for (const QString& text : ports) {
        bool ok = false;
        const uint port = text.toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            error = QStringLiteral("--port takes a port number 1..65535, not '%1'").arg(text);
            return std::nullopt;
        }
        r.options.ports.push_back(static_cast<std::uint16_t>(port));
    }
    if (p.isSet(QStringLiteral("device"))) {
        QString parseError;
        const auto device = ParseHostPort(p.value(QStringLiteral("device")), false, parseError);
        if (!device) {
            error = QStringLiteral("--device: ") + parseError;
            return std::nullopt;
        }
        const bool ipv6 = device->host.contains(QLatin1Char(':'));
        r.options.device =
            (ipv6 ? QLatin1Char('[') + device->host + QLatin1Char(']') : device->host)
                .toStdString() +
            ":" + std::to_string(device->port);
    }
    return r;
}

// The segments one after another in one file, written beside the output and
// renamed over it, so a failed import never leaves half a transcript.
bool JoinSegments(const std::vector<CaptureSegment>& segments, const QString& out, QString& error) {
    if (segments.size() == 1) {
        // One device: its file is the transcript already.
        const QString part = QString::fromStdString(segments.front().path);
        QFile::remove(out);
        if (!QFile::rename(part, out)) {
            error = out + QStringLiteral(": cannot be replaced");
            return false;
        }
        return true;
    }
    const QString temp = out + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    QFile joined(temp);
    if (!joined.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = temp + QStringLiteral(": ") + joined.errorString();
        return false;
    }
    for (const CaptureSegment& s : segments) {
        QFile part(QString::fromStdString(s.path));
        if (!part.open(QIODevice::ReadOnly)) {
            error = part.fileName() + QStringLiteral(": ") + part.errorString();
            joined.remove();
            return false;
        }
        while (!part.atEnd()) {
            const QByteArray chunk = part.read(1 << 20);
            if (joined.write(chunk) != chunk.size()) {
                error = temp + QStringLiteral(": ") + joined.errorString();
                joined.remove();
                return false;
            }
        }
    }
    if (!joined.flush()) {
        error = temp + QStringLiteral(": ") + joined.errorString();
        joined.remove();
        return false;
    }
    joined.close();
    QFile::remove(out);
    if (!QFile::rename(temp, out)) {
        error = out + QStringLiteral(": cannot be replaced");
        QFile::remove(temp);
        return false;
    }
    return true;
}

void RemoveParts(const std::vector<CaptureSegment>& segments) {
    for (const CaptureSegment& s : segments) {
        QFile::remove(QString::fromStdString(s.path));
    }
}

void PrintSummary(const QString& command, const ImportRequest& r, const CaptureReadResult& read) {
    const capture::ImportStats& s = read.stats;
    PrintLine(QStringLiteral("%1: %2: %3 packets (%4), %5 segment(s) in %6")
                  .arg(command, r.input)
                  .arg(s.packets)
                  .arg(read.linkName)
                  .arg(read.segments.size())
                  .arg(r.out));
    for (std::size_t i = 0; i < read.segments.size(); ++i) {
        const CaptureSegment& seg = read.segments[i];
        PrintLine(QStringLiteral("  segment %1: device %2, %3 connection(s), %4 records")
                      .arg(i + 1)
                      .arg(QString::fromStdString(seg.device.Text()))
                      .arg(seg.connections)
                      .arg(seg.records));
    }
    QStringList left;
    if (s.notTcp > 0) {
        left << QStringLiteral("%1 packets not TCP over IP").arg(s.notTcp);
    }
    if (s.fragments > 0) {
        left << QStringLiteral("%1 IP fragments").arg(s.fragments);
    }
    if (s.otherConnections > 0) {
        left << QStringLiteral("%1 connections not to a device").arg(s.otherConnections);
    }
    if (s.unansweredAttempts > 0) {
        left << QStringLiteral("%1 connection attempts never answered").arg(s.unansweredAttempts);
    }
    if (!left.isEmpty()) {
        PrintLine(QStringLiteral("  left out: ") + left.join(QStringLiteral(", ")));
    }
    if (s.malformed > 0) {
        PrintError(QStringLiteral("%1: warning: %2: %3 packets with broken headers left out "
                                  "(the first, packet %4: %5)")
                       .arg(command, r.input)
                       .arg(s.malformed)
                       .arg(s.firstMalformedPacket)
                       .arg(QString::fromStdString(s.firstMalformedProblem)));
    }
    if (s.lostBytes > 0 || s.cutBytes > 0) {
        PrintError(QStringLiteral("%1: warning: %2: the capture lacks %3 bytes the connections "
                                  "carried (%4 lost, %5 cut at the snapshot length); the "
                                  "transcript says where")
                       .arg(command, r.input)
                       .arg(s.lostBytes + s.cutBytes)
                       .arg(s.lostBytes)
                       .arg(s.cutBytes));
    }
}

}  // namespace

int RunImport(const QStringList& arguments) {
    const QString command = arguments.value(0);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Reads a packet capture (pcap or pcapng, as tcpdump, tshark or a tap writes it)\n"
        "and writes the device's connections as a transcript: each direction put back in\n"
        "sequence order, one tx or rx record per captured segment, the capture's times,\n"
        "connect and close events from SYN, FIN and RST, missing bytes as error events,\n"
        "passwords masked. One segment per device."));
    p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The capture."));
    p.addOptions({
        {QStringLiteral("out"), QStringLiteral("The transcript to write."), QStringLiteral("file")},
        {QStringLiteral("port"),
         QStringLiteral("The device's control port (repeatable; default 80 and 8080). A\n"
                        "connection whose first request is POST /xmlrq is taken on any port."),
         QStringLiteral("n")},
        {QStringLiteral("device"), QStringLiteral("Only this device's connections."),
         QStringLiteral("host:port")},
        {QStringLiteral("force"), QStringLiteral("Replace the --out file when it exists.")},
    });
    if (const auto exit = ParseOrExplain(p, arguments)) {
        return *exit;
    }
    QString error;
    const auto request = ReadArguments(p, error);
    if (!request) {
        return Fail(command, error);
    }
    if (!QFileInfo::exists(request->input)) {
        return Fail(command, request->input + QStringLiteral(": no such file"));
    }
    if (LooksLikeHar(request->input)) {
        return ImportHar(command, request->input, request->out, request->force);
    }
    if (!LooksLikeCapture(request->input)) {
        return Fail(command,
                    request->input + QStringLiteral(": not a packet capture (pcap or pcapng)"));
    }
    if (QFileInfo::exists(request->out) && !request->force) {
        return Fail(command, request->out + QStringLiteral(" exists; --force replaces it"));
    }
    const QString tool = QStringLiteral("kyr import ") + QString::fromLatin1(version::kText);
    const QString stem =
        request->out + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    const CaptureReadResult read = ReadCapture(request->input, request->options, stem, tool);
    if (!read.ok) {
        RemoveParts(read.segments);
        return Fail(command, read.error);
    }
    if (!read.warning.isEmpty()) {
        PrintError(command + QStringLiteral(": warning: ") + read.warning);
    }
    if (read.segments.empty()) {
        RemoveParts(read.segments);
        QStringList ports;
        for (const std::uint16_t port : request->options.ports) {
            ports << QString::number(port);
        }
        return Fail(
            command,
            request->input + QStringLiteral(": no connection to a device in %1 packets (ports %2, "
                                            "or any port whose first request is POST /xmlrq; "
                                            "--port names another)")
                                 .arg(read.stats.packets)
                                 .arg(ports.join(QStringLiteral(", "))));
    }
    const bool joined = JoinSegments(read.segments, request->out, error);
    RemoveParts(read.segments);
    if (!joined) {
        return Fail(command, error);
    }
    PrintSummary(command, *request, read);
    return 0;
}

}  // namespace kyr::cli
