#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "console/pane_text.h"
#include "console_driver.h"

using kyr::test::ConsoleDriver;

class WindowTest : public QObject {
    Q_OBJECT
  private slots:
    void startupState();
    void controlsCarryTheirDesignedTexts();
    void clearKeepsTheCount();
    void copyReplacesTheClipboardEvenWhenEmpty();
};

void WindowTest::startupState() {
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    QWidget& w = console.window();
    QCOMPARE(w.objectName(), QStringLiteral("frmMain"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Teravane Inc.  KYR-1000 XML Test Program 0.0.25"));
    QCOMPARE(w.size(), QSize(1116, 573));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.palette().color(QPalette::Window), QColor(64, 64, 64));

    auto* firmware = console.find<QComboBox>(QStringLiteral("cmbFirmware"));
    QCOMPARE(firmware->count(), 6);
    const QStringList entries = {QStringLiteral("V 3.0"),          QStringLiteral("V 3.2"),
                                 QStringLiteral("V 3.3 Build 2"),  QStringLiteral("V 3.3 Build 9"),
                                 QStringLiteral("V 3.1 Build 25"), QStringLiteral("V 5.0")};
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(firmware->itemText(i), entries[i]);
    }
    QCOMPARE(firmware->currentText(), QStringLiteral("V 5.0"));
    QVERIFY(!firmware->isEditable());
    QVERIFY(console.find<QPushButton>(QStringLiteral("cmdConnect"))->isEnabled());
    QVERIFY(!console.find<QPushButton>(QStringLiteral("cmdClose"))->isEnabled());
    QCOMPARE(console.text(QStringLiteral("lblTXBytes")), QStringLiteral("0"));
    QCOMPARE(console.text(QStringLiteral("lblRXBytes")), QStringLiteral("0"));
    QCOMPARE(console.text(QStringLiteral("txtTx")), QString());
    QCOMPARE(console.text(QStringLiteral("txtRx")), QString());
    QCOMPARE(console.text(QStringLiteral("txtIP")), QStringLiteral("127.0.0.1"));
    QCOMPARE(console.text(QStringLiteral("txtPort")), QStringLiteral("8080"));
    QCOMPARE(console.text(QStringLiteral("txtUser")), QStringLiteral("Admin"));
    QCOMPARE(console.find<QLineEdit>(QStringLiteral("txtPass"))->echoMode(), QLineEdit::Password);

    auto* timer = w.findChild<QTimer*>(QStringLiteral("timeStat"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 500);
    QVERIFY(w.findChild<QObject*>(QStringLiteral("ws")) != nullptr);

    // The status is empty until the first poll, which shows "Closed".
    QCOMPARE(console.text(QStringLiteral("lblStat")), QString());
    QTRY_COMPARE_WITH_TIMEOUT(console.text(QStringLiteral("lblStat")), QStringLiteral("Closed"),
                              3000);
}

void WindowTest::controlsCarryTheirDesignedTexts() {
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    struct Caption {
        const char* name;
        const char* text;
    };
    const Caption buttons[] = {
        {"cmdConnect", "Connect"},
        {"cmdClose", "Close"},
        {"cmdTxClear", "Clear"},
        {"cmdTxCopy", "Copy"},
        {"cmdRxClear", "Clear"},
        {"cmdRxCopy", "Copy"},
        {"cmdLogIn", "Login"},
        {"cmdLogOut", "Logout"},
        {"cmdSave", "Apply and Save Settings"},
        {"cmbSplice", "Send Splice All In"},
        {"cmdHome", "Send Splice All Out"},
        {"Command1_0", " WXN_Lorimer_HD ACTIVE (Full Command)"},
        {"Command1_1", " WXN_Lorimer_HD STANDBY (Full Command)"},
        {"Command1_2", " WXN_Lorimer_HD ACTIVE (Short Command)"},
        {"Command1_3", " WXN_Lorimer_HD STANDBY (Short Command)"},
    };
    for (const auto& b : buttons) {
        auto* button = console.find<QPushButton>(QLatin1String(b.name));
        QVERIFY2(button != nullptr, b.name);
        QCOMPARE(button->text(), QLatin1String(b.text));
    }
    const Caption labels[] = {
        {"Label6", "Connection Status"},   {"Label4", "IP Address"}, {"Label5", "TCP Port"},
        {"Label7", "Kyr Firmware"},        {"Label2", "Bytes ="},    {"Label3", "Bytes ="},
        {"lblUser", "User Name"},          {"Label1", "Password"},   {"lblSrc", "Source Service"},
        {"lblDes", "Destination Service"},
    };
    for (const auto& l : labels) {
        auto* label = console.find<QLabel>(QLatin1String(l.name));
        QVERIFY2(label != nullptr, l.name);
        QCOMPARE(label->text(), QLatin1String(l.text));
    }
    const Caption frames[] = {
        {"Frame3", "Communication Settings"},
        {"Frame4", "TX"},
        {"Frame5", "RX"},
        {"Frame1", "User Login / Logout"},
        {"Frame2", "Services Configuration"},
        {"Frame6", "Splice (Select source and destination service, then press \"Send Splice\")"},
        {"Frame7", "Nordlyn Test"},
    };
    for (const auto& f : frames) {
        auto* frame = console.find<QGroupBox>(QLatin1String(f.name));
        QVERIFY2(frame != nullptr, f.name);
        QCOMPARE(frame->title(), QLatin1String(f.text));
    }
    QCOMPARE(console.find<QGroupBox>(QStringLiteral("Frame2"))->geometry(),
             QRect(252, 90, 635, 223));
    QCOMPARE(console.find<QGroupBox>(QStringLiteral("Frame7"))->geometry(),
             QRect(896, 8, 211, 553));
    for (int r = 0; r < 8; ++r) {
        QVERIFY(console.find<QComboBox>(QStringLiteral("cmbSrc_%1").arg(r)) != nullptr);
        QVERIFY(console.find<QComboBox>(QStringLiteral("cmbDes_%1").arg(r)) != nullptr);
        QCOMPARE(console.text(QStringLiteral("lblTo_%1").arg(r)), QStringLiteral("To"));
    }
    auto* tabs = console.find<QTabWidget>(QStringLiteral("SSTab1"));
    QCOMPARE(tabs->count(), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(tabs->tabText(i), QStringLiteral("Service %1").arg(i + 1));
    }
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(console.find<QPushButton>(QStringLiteral("cmdTxCopy"))->toolTip(),
             QStringLiteral("Copy to clipboard."));
    QCOMPARE(console.find<QPushButton>(QStringLiteral("cmdHome"))->toolTip(),
             QStringLiteral("This will splice all selected destinations to the default source. "));
    QCOMPARE(console.find<QPushButton>(QStringLiteral("cmbSplice"))->toolTip(),
             QStringLiteral("This will splice all selected sources to all selected destinations."));
}

void WindowTest::clearKeepsTheCount() {
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    console.click(QStringLiteral("cmdLogIn"));  // not connected: shown and counted, not sent
    const QString count = console.text(QStringLiteral("lblTXBytes"));
    QVERIFY(count.toInt() > 0);
    QVERIFY(!console.text(QStringLiteral("txtTx")).isEmpty());
    console.click(QStringLiteral("cmdTxClear"));
    QCOMPARE(console.text(QStringLiteral("txtTx")), QString());
    QCOMPARE(console.text(QStringLiteral("lblTXBytes")), count);
}

void WindowTest::copyReplacesTheClipboardEvenWhenEmpty() {
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("left over"));
    console.click(QStringLiteral("cmdRxCopy"));
    QCOMPARE(clipboard->text(), QString());

    console.click(QStringLiteral("cmdLogIn"));
    console.click(QStringLiteral("cmdTxCopy"));
    const QString copied = clipboard->text();
    QVERIFY(
        copied.startsWith(QStringLiteral("POST /xmlrq HTTP/1.1\r\nContent-Type: text/xml\r\n")));

    // An edit by the operator is part of what Copy takes.
    auto* pane = console.find<QPlainTextEdit>(QStringLiteral("txtTx"));
    pane->setPlainText(QStringLiteral("edited\nby hand"));
    console.click(QStringLiteral("cmdTxCopy"));
    QCOMPARE(clipboard->text(), QStringLiteral("edited\r\nby hand"));
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
