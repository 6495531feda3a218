#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include "config/service_table.h"
#include "console_driver.h"

using kyr::test::ConsoleDriver;

namespace {

std::string Garbage(std::size_t size, quint32 seed) {
    QRandomGenerator random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random.bounded(256));
    }
    return bytes;
}

}  // namespace

class SettingsFaultsTest : public QObject {
    Q_OBJECT
  private slots:
    void consoleStartsOnAnySettingsFile_data();
    void consoleStartsOnAnySettingsFile();
    void killedSaveNeverDamagesTheFile();
    void aStartRemovesOnlyTheLeftoversOfInterruptedSaves();
};

void SettingsFaultsTest::consoleStartsOnAnySettingsFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("firstName");
    QTest::newRow("binary garbage")
        << QByteArray::fromStdString(Garbage(64 << 10, 7)) << QStringLiteral("Service_1");
    std::string big = "[Service_1]\r\nService_Name=Big\r\n";
    while (big.size() < (10u << 20)) {
        big += "Filler_Key=" + std::string(100, 'f') + "\r\n";
    }
    QTest::newRow("10 MB file") << QByteArray::fromStdString(big) << QStringLiteral("Big");
    std::string sections;
    for (int n = 0; n < 100000; ++n) {
        sections += "[Other_" + std::to_string(n) + "]\r\nKey=" + std::to_string(n) + "\r\n";
    }
    sections += "[Service_1]\r\nService_Name=Found\r\n";
    QTest::newRow("100,000 sections")
        << QByteArray::fromStdString(sections) << QStringLiteral("Found");
}

void SettingsFaultsTest::consoleStartsOnAnySettingsFile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, firstName);
    const auto path = kyr::test::SettingsFileWith(content.toStdString());
    ConsoleDriver console(path);
    QCOMPARE(console.text(QStringLiteral("txtName_0")), firstName);
    QCOMPARE(console.text(QStringLiteral("txtName_7")), QStringLiteral("Service_8"));
}

void SettingsFaultsTest::killedSaveNeverDamagesTheFile() {
    const auto path = kyr::test::TemporarySettingsPath();
    const QString file = QString::fromStdU16String(path.u16string());
    QRandomGenerator random(20261222);
    int kills = 0;
    for (int round = 0; round < 40; ++round) {
        QProcess child;
        child.start(QStringLiteral(KYR_SAVE_CHILD), {file});
        QVERIFY(child.waitForStarted(5000));
        QVERIFY(child.waitForReadyRead(10000));  // the first save is complete
        QTest::qWait(static_cast<int>(random.bounded(1u, 30u)));
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        ++kills;
        // Whatever moment the kill came, the file holds one whole table.
        const kyr::ServiceTable table = kyr::LoadServices(path);
        const std::string first = table[0].ServiceName;
        QVERIFY2(first == "Alpha 1" || first == "Beta 1", first.c_str());
        const std::string stem = first.substr(0, first.size() - 1);
        for (std::size_t i = 0; i < table.size(); ++i) {
            QCOMPARE(table[i].ServiceName, stem + std::to_string(i + 1));
            QCOMPARE(table[i].InputLineId, std::string(4000, static_cast<char>('a' + i)));
        }
        QVERIFY(kyr::test::ReadFileBytes(path).size() > 8 * 4000);
    }
    QCOMPARE(kills, 40);
}

void SettingsFaultsTest::aStartRemovesOnlyTheLeftoversOfInterruptedSaves() {
    const auto path = kyr::test::SettingsFileWith("[Service_1]\r\nService_Name=Kept\r\n");
    const QDir folder(QString::fromStdU16String(path.parent_path().u16string()));
    const QStringList leftovers{QStringLiteral("TestApp.ini.8411022951.tmp"),
                                QStringLiteral("TestApp.ini.7.tmp")};
    const QStringList others{QStringLiteral("TestApp.ini.bak"),
                             QStringLiteral("TestApp.ini.x1.tmp"),
                             QStringLiteral("Notes.txt.123.tmp")};
    for (const auto& name : leftovers + others) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("half");
    }
    ConsoleDriver console(path);
    QCOMPARE(console.text(QStringLiteral("txtName_0")), QStringLiteral("Kept"));
    QStringList expected = others + QStringList{QStringLiteral("TestApp.ini")};
    expected.sort();
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name), expected);
}

QTEST_MAIN(SettingsFaultsTest)
#include "settings_faults_test.moc"
