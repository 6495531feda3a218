#include "kyr/cli_support.h"

#include <cstdio>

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

std::optional<HostPort> ParseHostPort(const QString& text, bool allowZero, QString& error) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
    if (colon <= 0 || !ok || port > 65535 || (port == 0 && !allowZero)) {
        error = QStringLiteral("'%1' is not HOST:PORT").arg(text);
        return std::nullopt;
    }
    return HostPort{text.left(colon), static_cast<quint16>(port)};
}

bool ListenOn(QTcpServer& server, const HostPort& at, QString& error) {
    const QHostAddress address(at.host);
    if (address.isNull()) {
        error = QStringLiteral("cannot listen on %1: '%2' is not an IP address")
                    .arg(at.Text(), at.host);
        return false;
    }
    if (!server.listen(address, at.port)) {
        error = QStringLiteral("cannot listen on %1: %2").arg(at.Text(), server.errorString());
        return false;
    }
    return true;
}

}  // namespace kyr::cli
