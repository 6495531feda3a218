// kyr-console started where no window can open: one line and exit 2, not
// the toolkit's abort (exit 134, a core dump and six lines of advice).
#include <QProcess>
#include <QTest>

class NoDisplayTest : public QObject {
    Q_OBJECT
  private slots:
    void noDisplayIsOneLineAndExit2_data();
    void noDisplayIsOneLineAndExit2();
    void helpNeedsNoDisplay();
};

namespace {

QProcessEnvironment WithoutDisplay(const QString& platform, const QString& display) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (display.isEmpty()) {
        environment.remove(QStringLiteral("DISPLAY"));
    } else {
        environment.insert(QStringLiteral("DISPLAY"), display);
    }
    return environment;
}

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

Run Start(const QProcessEnvironment& environment, const QStringList& arguments = {}) {
    QProcess console;
    console.setProcessEnvironment(environment);
    console.start(QStringLiteral(KYR_CONSOLE_EXE), arguments);
    Run run;
    if (!console.waitForFinished(30000)) {
        console.kill();
        console.waitForFinished();
        return run;
    }
    run.exitCode = console.exitCode();
    run.status = console.exitStatus();
    run.out = console.readAllStandardOutput();
    run.err = console.readAllStandardError();
    return run;
}

}  // namespace

void NoDisplayTest::noDisplayIsOneLineAndExit2_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("xcb without DISPLAY")
        << QStringLiteral("xcb") << QString()
        << QByteArray(
               "kyr-console: no display: could not connect to display (DISPLAY is not "
               "set)\n");
    // Display 99 is taken by nothing here: an X server needs a socket in /tmp/.X11-unix.
    QTest::newRow("xcb with a display nobody serves")
        << QStringLiteral("xcb") << QStringLiteral(":99")
        << QByteArray(
               "kyr-console: no display: could not connect to display :99 "
               "(QT_QPA_PLATFORM=xcb)\n");
}

void NoDisplayTest::noDisplayIsOneLineAndExit2() {
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QByteArray, line);
    if (!display.isEmpty() && QFile::exists(QStringLiteral("/tmp/.X11-unix/X99"))) {
        QSKIP("an X server listens on display :99 here");
    }
    const Run run = Start(WithoutDisplay(platform, display));
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, line);
    QCOMPARE(run.out, QByteArray());
}

void NoDisplayTest::helpNeedsNoDisplay() {
    const Run run = Start(WithoutDisplay(QStringLiteral("xcb"), QString()), {QStringLiteral("-h")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.startsWith("Usage: kyr-console [options]\n"));
    QCOMPARE(run.err, QByteArray());
}

QTEST_GUILESS_MAIN(NoDisplayTest)
#include "no_display_test.moc"
