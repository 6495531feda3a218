#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "run_command.h"

namespace {

struct Subcommand {
    const char* name;
    int (*run)(const QStringList& arguments);
    const char* about;
};

// One line per subcommand.
constexpr Subcommand kSubcommands[] = {
    {"run", kyr::RunCommand, "run a test plan against devices, with pass/fail and JUnit"},
};

int Usage(std::FILE* out, int code) {
    std::fputs("usage: kyr SUBCOMMAND [--help] ...\n", out);
    for (const Subcommand& s : kSubcommands) {
        std::fprintf(out, "  %-8s %s\n", s.name, s.about);
    }
    return code;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.isEmpty()) {
        return Usage(stderr, 2);
    }
    const QString name = arguments.takeFirst();
    if (name == QStringLiteral("--help") || name == QStringLiteral("help")) {
        return Usage(stdout, 0);
    }
    for (const Subcommand& s : kSubcommands) {
        if (name == QString::fromLatin1(s.name)) {
            return s.run(arguments);
        }
    }
    std::fprintf(stderr, "kyr: unknown subcommand '%s'\n", name.toLocal8Bit().constData());
    return Usage(stderr, 2);
}
