// The floor for any Qt program with a window: a plain widget of the console's
// size showing one line of text (so the fonts are set up, as any window with
// text needs them), and a 500 ms timer that sets the text once.
// It reports the same moments and memory as kyr-console-probe.
// Built a second time with KYR_BARE_WITH_SOCKET, it also holds an idle
// QTcpSocket: the floor for a Qt window that talks to a device over TCP,
// which loads Qt Network and the libraries it needs.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#ifdef KYR_BARE_WITH_SOCKET
#include <QTcpSocket>
#endif

#include "e2e/first_paint.h"
#include "e2e/probe_report.h"

int main(int argc, char* argv[]) {
    using namespace kyr::bench;
    QApplication app(argc, argv);
    ReportMoment("app");
    QWidget window;
    window.setFixedSize(1116, 573);
    QLabel label(QStringLiteral("Connection Status"), &window);
    label.setGeometry(10, 10, 200, 20);
#ifdef KYR_BARE_WITH_SOCKET
    QTcpSocket socket;
#endif
    ReportMoment("built");
    AfterNextPaint(&window, [] { ReportMoment("shown"); });
    QTimer poll;
    poll.setInterval(500);
    QObject::connect(&poll, &QTimer::timeout, &window, [&label] {
        label.setText(QStringLiteral("Closed"));
        ReportMoment("poll");
        ReportPeakMemory("hwm");
        QCoreApplication::quit();
    });
    poll.start();
    window.show();
    return QApplication::exec();
}
