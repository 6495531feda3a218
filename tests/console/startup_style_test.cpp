#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStyle>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "console/startup_style.h"

// The style a console process ends up with, for each way a user can ask for
// one. Each case runs this program again as a child that starts the way
// kyr-console starts and prints its application's style.
namespace {

constexpr const char* kChildFlag = "--print-style";

int PrintStyleAsTheConsoleStarts(int argc, char* argv[]) {
    kyr::ChooseStartupStyle(argc, argv);
    QApplication app(argc, argv);
    std::printf("%s\n", qPrintable(QApplication::style()->name()));
    return 0;
}

}  // namespace

class StartupStyleTest : public QObject {
    Q_OBJECT

  private slots:
    void styleOfTheApplication_data() {
        QTest::addColumn<QString>("override");  // "-" for no QT_STYLE_OVERRIDE at all
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("style");
        const QString none = QStringLiteral("-");
        const auto args = [](std::initializer_list<const char*> words) {
            QStringList list;
            for (const char* word : words) {
                list.append(QString::fromLatin1(word));
            }
            return list;
        };
        QTest::newRow("nothing asked") << none << args({}) << QStringLiteral("windows");
        QTest::newRow("empty override") << QString() << args({}) << QStringLiteral("windows");
        QTest::newRow("override fusion")
            << QStringLiteral("fusion") << args({}) << QStringLiteral("fusion");
        QTest::newRow("override Fusion, capitalised")
            << QStringLiteral("Fusion") << args({}) << QStringLiteral("fusion");
        QTest::newRow("-style fusion")
            << none << args({"-style", "fusion"}) << QStringLiteral("fusion");
        QTest::newRow("-style=fusion")
            << none << args({"-style=fusion"}) << QStringLiteral("fusion");
        QTest::newRow("--style fusion")
            << none << args({"--style", "fusion"}) << QStringLiteral("fusion");
        QTest::newRow("-style without a name")
            << none << args({"-style"}) << QStringLiteral("windows");
        QTest::newRow("other toolkit options")
            << none << args({"-reverse"}) << QStringLiteral("windows");
    }

    void styleOfTheApplication() {
        QFETCH(QString, override);
        QFETCH(QStringList, arguments);
        QFETCH(QString, style);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("QT_STYLE_OVERRIDE"));
        if (override != QStringLiteral("-")) {
            environment.insert(QStringLiteral("QT_STYLE_OVERRIDE"), override);
        }
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QString::fromLatin1(kChildFlag)} + arguments);
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed(), style);
    }
};

int main(int argc, char* argv[]) {
    if (argc >= 2 && std::strcmp(argv[1], kChildFlag) == 0) {
        return PrintStyleAsTheConsoleStarts(argc, argv);
    }
    QApplication app(argc, argv);
    StartupStyleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "startup_style_test.moc"
