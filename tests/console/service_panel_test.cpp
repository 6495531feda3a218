#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "console_driver.h"
#include "message_box_watcher.h"

using kyr::test::ConsoleDriver;
using kyr::test::MessageBoxWatcher;

namespace {

QString Name(const char* stem, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(stem)).arg(index);
}

}  // namespace

class ServicePanelTest : public QObject {
    Q_OBJECT
  private slots:
    void tabsShowTheFileAndOnlyMirroredServicesHaveMirrorControls();
    void uncheckingDisablesTheMirrorControlsAndKeepsTheirTexts();
    void applyAndSaveStoresTrimmedValuesAndRebuildsTheSelectors();
    void failedSaveIsReportedAndTheOldFileStaysWhole();
};

void ServicePanelTest::tabsShowTheFileAndOnlyMirroredServicesHaveMirrorControls() {
    const auto path = kyr::test::SettingsFileWith(
        "[Service_3]\r\nService_Name=  Camera 3 \r\nMirror_Enable=1\r\n"
        "Mirror_Input_Line_ID=2/2i\r\n");
    ConsoleDriver console(path);
    QCOMPARE(console.text(QStringLiteral("txtName_2")), QStringLiteral("Camera 3"));
    QCOMPARE(console.text(QStringLiteral("txtName_0")), QStringLiteral("Service_1"));
    QCOMPARE(console.text(QStringLiteral("txtIn_0")), QStringLiteral("1/2i"));
    QCOMPARE(console.text(QStringLiteral("txtIn_1")), QStringLiteral("000C"));
    QCOMPARE(console.text(QStringLiteral("txtIn_2")), QStringLiteral("102"));
    QCOMPARE(console.text(QStringLiteral("txtOut_23")), QStringLiteral("1"));
    QCOMPARE(console.text(QStringLiteral("txtMirrorIn_6")), QStringLiteral("2/2i"));
    for (int i = 0; i < 8; ++i) {
        const bool on = i == 2;
        QCOMPARE(console.find<QCheckBox>(Name("chkMirror", i))->isChecked(), on);
        QCOMPARE(console.find<QGroupBox>(Name("frameMirror", i))->isEnabled(), on);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(console.find<QLabel>(Name("lblMirrorIn", 3 * i + k))->isEnabled(), on);
            QCOMPARE(console.find<QLineEdit>(Name("txtMirrorIn", 3 * i + k))->isEnabled(), on);
        }
        QVERIFY(console.find<QGroupBox>(Name("frameIn", i))->isEnabled());
        QVERIFY(console.find<QGroupBox>(Name("frameOut", i))->isEnabled());
        QVERIFY(console.find<QCheckBox>(Name("chkMirror", i))->isEnabled());
    }
    auto* src = console.find<QComboBox>(QStringLiteral("cmbSrc_4"));
    QCOMPARE(src->count(), 9);
    QCOMPARE(src->itemText(0), QStringLiteral("Disabled"));
    QCOMPARE(src->itemText(3), QStringLiteral("Camera 3"));
    QCOMPARE(src->currentIndex(), 0);
}

void ServicePanelTest::uncheckingDisablesTheMirrorControlsAndKeepsTheirTexts() {
    const auto path = kyr::test::SettingsFileWith("[Service_3]\r\nMirror_Enable=1\r\n");
    ConsoleDriver console(path);
    auto* box = console.find<QCheckBox>(QStringLiteral("chkMirror_2"));
    console.setText(QStringLiteral("txtMirrorIn_7"), QStringLiteral("0009"));
    box->click();
    QVERIFY(!box->isChecked());
    QVERIFY(!console.find<QGroupBox>(QStringLiteral("frameMirror_2"))->isEnabled());
    QVERIFY(!console.find<QLineEdit>(QStringLiteral("txtMirrorIn_7"))->isEnabled());
    QVERIFY(!console.find<QLabel>(QStringLiteral("lblMirrorIn_8"))->isEnabled());
    QCOMPARE(console.text(QStringLiteral("txtMirrorIn_7")), QStringLiteral("0009"));
    console.find<QCheckBox>(QStringLiteral("chkMirror_6"))->click();
    QVERIFY(console.find<QLineEdit>(QStringLiteral("txtMirrorIn_18"))->isEnabled());
}

void ServicePanelTest::applyAndSaveStoresTrimmedValuesAndRebuildsTheSelectors() {
    const auto path = kyr::test::SettingsFileWith("");
    ConsoleDriver console(path);
    MessageBoxWatcher boxes;
    console.setText(QStringLiteral("txtName_0"), QStringLiteral("  Studio A  "));
    console.setText(QStringLiteral("txtName_1"), QStringLiteral("Studio A"));
    console.setText(QStringLiteral("txtName_4"), QString());
    console.setText(QStringLiteral("txtIn_3"), QStringLiteral(" 7/1i "));
    console.select(QStringLiteral("cmbSrc_2"), 3);
    console.select(QStringLiteral("cmbDes_7"), 8);
    console.click(QStringLiteral("cmdSave"));

    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen()[0].title, QStringLiteral("Save INI"));
    QCOMPARE(boxes.seen()[0].text, QStringLiteral("Your settings have been saved to a INI file."));
    QCOMPARE(boxes.seen()[0].icon, QMessageBox::Information);

    QCOMPARE(console.text(QStringLiteral("txtName_0")), QStringLiteral("  Studio A  "));
    const auto& table = console.window().State().services;
    QCOMPARE(table[0].ServiceName, std::string("Studio A"));
    QCOMPARE(table[1].InputLineId, std::string("7/1i"));
    const QStringList expected = {
        QStringLiteral("Disabled"),  QStringLiteral("Studio A"),  QStringLiteral("Studio A"),
        QStringLiteral("Service_3"), QStringLiteral("Service_4"), QString(),
        QStringLiteral("Service_6"), QStringLiteral("Service_7"), QStringLiteral("Service_8")};
    for (const char* stem : {"cmbSrc", "cmbDes"}) {
        for (int r = 0; r < 8; ++r) {
            auto* list = console.find<QComboBox>(Name(stem, r));
            QStringList items;
            for (int n = 0; n < list->count(); ++n) {
                items << list->itemText(n);
            }
            QCOMPARE(items, expected);
            QCOMPARE(list->currentIndex(), 0);
        }
    }
    const std::string saved = kyr::test::ReadFileBytes(path);
    QVERIFY(saved.find("[Service_1]\r\nService_Name=Studio A\r\n") != std::string::npos);
    QVERIFY(saved.find("[Service_2]\r\nService_Name=Studio A\r\nInput_Line_ID=7/1i\r\n") !=
            std::string::npos);
}

void ServicePanelTest::failedSaveIsReportedAndTheOldFileStaysWhole() {
    // The settings path is taken by a folder: no write can succeed, even as root.
    const auto path = kyr::test::TemporarySettingsPath();
    std::filesystem::create_directory(path);
    ConsoleDriver console(path);
    MessageBoxWatcher boxes;
    console.setText(QStringLiteral("txtName_0"), QStringLiteral("New name"));
    console.click(QStringLiteral("cmdSave"));
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen()[0].title, QStringLiteral("Save INI"));
    QCOMPARE(boxes.seen()[0].icon, QMessageBox::Warning);
    QVERIFY(boxes.seen()[0].text.contains(QString::fromStdU16String(path.u16string())));
    QVERIFY(!boxes.seen()[0].text.contains(QStringLiteral("have been saved")));
    QVERIFY(std::filesystem::is_directory(path));
    QCOMPARE(console.window().State().services[0].ServiceName, std::string("New name"));
    // Nothing is left behind beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path.parent_path())) {
        ++entries;
    }
    QCOMPARE(entries, 1);
}

QTEST_MAIN(ServicePanelTest)
#include "service_panel_test.moc"
