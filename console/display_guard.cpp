#include "console/display_guard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace kyr {
namespace {

constexpr int kCannotStart = 2;

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QByteArray file;
    int line;
    QByteArray function;
    QString text;
};

QtMessageHandler g_previous = nullptr;
QList<HeldMessage>* g_held = nullptr;

// What went wrong, in words: the platform plugin's own complaint ("could not
// connect to display"), else the first line of the toolkit's fatal message.
QString Reason(const QString& fatal) {
    QString reason = fatal.section(QLatin1Char('\n'), 0, 0).trimmed();
    for (const HeldMessage& held : *g_held) {
        if (held.category.startsWith("qt.qpa.") && held.type != QtDebugMsg) {
            reason = held.text.section(QLatin1Char('\n'), 0, 0).trimmed();
            break;
        }
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        reason += QStringLiteral(" (DISPLAY is not set)");
    } else if (!platform.isEmpty()) {
        reason += QStringLiteral(" (QT_QPA_PLATFORM=%1)").arg(QString::fromLocal8Bit(platform));
    }
    return reason;
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const QByteArray line = "kyr-console: no display: " + Reason(text).toLocal8Bit() + '\n';
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
        std::_Exit(kCannotStart);  // not the toolkit's abort, with its core dump
    }
    g_held->append(HeldMessage{type, QByteArray(context.category), QByteArray(context.file),
                               context.line, QByteArray(context.function), text});
}

}  // namespace

DisplayGuard::DisplayGuard() {
    g_held = new QList<HeldMessage>;
    g_previous = qInstallMessageHandler(Hold);
}

DisplayGuard::~DisplayGuard() {
    Release();
}

void DisplayGuard::Release() {
    if (g_held == nullptr) {
        return;
    }
    qInstallMessageHandler(g_previous);
    for (const HeldMessage& held : *g_held) {
        const QMessageLogContext context(held.file.constData(), held.line,
                                         held.function.constData(), held.category.constData());
        if (g_previous != nullptr) {
            g_previous(held.type, context, held.text);
        } else {
            qt_message_output(held.type, context, held.text);
        }
    }
    delete g_held;
    g_held = nullptr;
}

}  // namespace kyr
