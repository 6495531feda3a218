#include <QCoreApplication>
#include <QString>
#include <cstring>

#include "kyr/cli_support.h"
#include "kyr/commands.h"

namespace {

QString Overview() {
    QString text = QStringLiteral(
        "Usage: kyr COMMAND [options]\n"
        "Companion tools of the KYR-1000 XML test console: transcripts of what went\n"
        "over the wire, recorded, replayed, resent and compared.\n\nCommands:\n");
    for (int i = 0; i < kyr::cli::CommandCount(); ++i) {
        const kyr::cli::Command& c = kyr::cli::Commands()[i];
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(c.name), -8)
                    .arg(QString::fromLatin1(c.summary));
    }
    text += QStringLiteral(
        "\nOptions:\n"
        "  -h, --help     Displays this help.\n"
        "  -v, --version  Displays the version of kyr.\n"
        "\n'kyr COMMAND --help' describes one command.");
    return text;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kyr"));
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        kyr::cli::PrintError(Overview());
        return 2;
    }
    const QString name = arguments.at(1);
    if (name == QStringLiteral("--help") || name == QStringLiteral("-h") ||
        name == QStringLiteral("help")) {
        kyr::cli::PrintLine(Overview());
        return 0;
    }
    if (name == QStringLiteral("--version") || name == QStringLiteral("-v")) {
        kyr::cli::PrintLine(kyr::cli::VersionLine());
        return 0;
    }
    for (int i = 0; i < kyr::cli::CommandCount(); ++i) {
        const kyr::cli::Command& c = kyr::cli::Commands()[i];
        if (name == QString::fromLatin1(c.name)) {
            arguments.removeAt(1);
            arguments[0] = QStringLiteral("kyr ") + name;
            return c.run(arguments);
        }
    }
    // One line: a typo is not answered with the whole overview.
    kyr::cli::PrintError(QStringLiteral("kyr: unknown command '%1' (see 'kyr --help')").arg(name));
    return 2;
}
