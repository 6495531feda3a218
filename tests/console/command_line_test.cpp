#include <QTest>

#include "console/command_line.h"

// The console's command line, read before any application object exists
// (this test has none either).
class CommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    void answers_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("openWindow");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const auto args = [](std::initializer_list<const char*> words) {
            QStringList list{QStringLiteral("/usr/bin/kyr-console")};
            for (const char* word : words) {
                list.append(QString::fromLatin1(word));
            }
            return list;
        };
        QTest::newRow("nothing opens the window") << args({}) << true << 0 << QString();
        QTest::newRow("toolkit options are let through")
            << args({"-platform", "offscreen", "-style", "Fusion", "-reverse"}) << true << 0
            << QString();
        QTest::newRow("unknown option")
            << args({"--frobnicate"}) << false << 2
            << QStringLiteral("kyr-console: Unknown option 'frobnicate'.");
        QTest::newRow("toolkit option without its value")
            << args({"-platform"}) << false << 2
            << QStringLiteral("kyr-console: Missing value after '-platform'.");
        QTest::newRow("stray argument")
            << args({"TestApp.ini"}) << false << 2
            << QStringLiteral("kyr-console: unexpected argument: TestApp.ini");
        QTest::newRow("--help-all is not an option")
            << args({"--help-all"}) << false << 2
            << QStringLiteral("kyr-console: Unknown option 'help-all'.");
    }

    void answers() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, openWindow);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const auto line = kyr::ParseConsoleCommandLine(arguments);
        QCOMPARE(line.openWindow, openWindow);
        QCOMPARE(line.exitCode, exitCode);
        QCOMPARE(line.message, message);
    }

    void helpNamesTheProgramAndItsOptions() {
        for (const char* flag : {"--help", "-h"}) {
            const auto line = kyr::ParseConsoleCommandLine(
                {QStringLiteral("./kyr-console"), QString::fromLatin1(flag)});
            QVERIFY(!line.openWindow);
            QCOMPARE(line.exitCode, 0);
            QVERIFY2(line.message.startsWith(QStringLiteral("Usage: kyr-console [options]\n")),
                     qPrintable(line.message));
            QVERIFY(line.message.contains(QStringLiteral("  -v, --version")));
            QVERIFY(!line.message.contains(QStringLiteral("platform")));
        }
    }

    void exchangesNamesTheFileToOpen() {
        const auto line = kyr::ParseConsoleCommandLine({QStringLiteral("kyr-console"),
                                                        QStringLiteral("--exchanges"),
                                                        QStringLiteral("night.jsonl")});
        QVERIFY(line.openWindow);
        QCOMPARE(line.exchangesFile, QStringLiteral("night.jsonl"));
        const auto missing = kyr::ParseConsoleCommandLine(
            {QStringLiteral("kyr-console"), QStringLiteral("--exchanges")});
        QVERIFY(!missing.openWindow);
        QCOMPARE(missing.message,
                 QStringLiteral("kyr-console: Missing value after '--exchanges'."));
    }

    void versionIsTheProjectsVersion() {
        const auto line = kyr::ParseConsoleCommandLine(
            {QStringLiteral("kyr-console"), QStringLiteral("--version")});
        QVERIFY(!line.openWindow);
        QCOMPARE(line.exitCode, 0);
        QCOMPARE(line.message, QStringLiteral("kyr-console " KYR_PROJECT_VERSION));
    }
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
