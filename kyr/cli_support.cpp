#include "kyr/cli_support.h"

#include <cstdio>
#include <limits>

#include "kyr_version.h"

namespace kyr::cli {
namespace {

void Write(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

void PrintLine(const QString& line) {
    Write(stdout, line);
}
void PrintError(const QString& line) {
    Write(stderr, line);
}

std::function<void(const QString&)> PrintVia(LinePrinter& printer) {
    return [&printer](const QString& line) {
        const QByteArray bytes = line.toUtf8();
        printer.Print(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    };
}

QString VersionLine() {
    return QStringLiteral("kyr ") + QString::fromLatin1(version::kText);
}

int Fail(const QString& command, const QString& message) {
    PrintError(command + QStringLiteral(": ") + message);
    return 2;
}

std::optional<int> ParseOrExplain(QCommandLineParser& parser, const QStringList& arguments) {
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays the version of kyr."));
    parser.addOption(version);
    const QString command = arguments.value(0);
    if (!parser.parse(arguments)) {
        return Fail(command, parser.errorText() + QStringLiteral(" (see '") + command +
                                 QStringLiteral(" --help')"));
    }
    if (parser.isSet(help)) {
        // The parser names the program by its path; the usage line names the command.
        QString text = parser.helpText();
        const qsizetype optionsAt = text.indexOf(QStringLiteral(" [options]"));
        if (text.startsWith(QStringLiteral("Usage: ")) && optionsAt > 0) {
            text.replace(7, optionsAt - 7, command);
        }
        PrintLine(text.trimmed());
        return 0;
    }
    if (parser.isSet(version)) {
        PrintLine(VersionLine());
        return 0;
    }
    return std::nullopt;
}

QString HostPort::Text() const {
    const QString shown = host.contains(QLatin1Char(':')) ? u'[' + host + u']' : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

std::optional<HostPort> ParseHostPort(const QString& text, bool allowZero, QString& error) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
    QString host = text.left(colon);
    // An IPv6 address has colons of its own: it comes in brackets, and only so.
    const bool bracketed = host.size() > 2 && host.startsWith(u'[') && host.endsWith(u']');
    if (bracketed) {
        host = host.mid(1, host.size() - 2);
    }
    const bool colonsFit = bracketed ? host.contains(u':') : !host.contains(u':');
    if (colon <= 0 || !ok || port > 65535 || (port == 0 && !allowZero) || !colonsFit) {
        error =
            QStringLiteral("'%1' is not HOST:PORT (an IPv6 address as [ADDRESS]:PORT)").arg(text);
        return std::nullopt;
    }
    return HostPort{host, static_cast<quint16>(port)};
}

bool ListenOn(QTcpServer& server, const HostPort& at, QString& error) {
    const QHostAddress address(at.host);
    if (address.isNull()) {
        error = QStringLiteral("cannot listen on %1: '%2' is not an IP address")
                    .arg(at.Text(), at.host);
        return false;
    }
    // The kernel cuts this down to its own largest backlog.
    server.setListenBacklogSize(std::numeric_limits<int>::max());
    if (!server.listen(address, at.port)) {
        error = QStringLiteral("cannot listen on %1: %2").arg(at.Text(), server.errorString());
        return false;
    }
    return true;
}

QString ListeningText(const QTcpServer& server) {
    return HostPort{server.serverAddress().toString(), server.serverPort()}.Text();
}

}  // namespace kyr::cli
