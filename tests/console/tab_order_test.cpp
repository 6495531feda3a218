// Every control of the main window is reached with Tab, in the order the
// work goes: the link, the login, the services, the splice rows, the mux
// buttons, then the panes.
#include <QApplication>
#include <QTest>

#include "console_driver.h"

class TabOrderTest : public QObject {
    Q_OBJECT
  private slots:
    void tabWalksTheWindowInWorkOrder();
};

void TabOrderTest::tabWalksTheWindowInWorkOrder() {
    kyr::test::ConsoleDriver c(kyr::test::TemporarySettingsPath());
    c.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&c.window()));
    QWidget* ip = c.find<QWidget>(QStringLiteral("txtIP"));
    ip->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 80; ++i) {
        QWidget* at = QApplication::focusWidget();
        if (i > 0 && at == ip) {
            break;
        }
        order << at->objectName();
        QTest::keyClick(at, Qt::Key_Tab);
    }
    // Close is off while not connected, the mirror boxes while the mirror is;
    // the services' tab strip has no name of its own.
    QStringList expected{
        QStringLiteral("txtIP"),      QStringLiteral("txtPort"),    QStringLiteral("cmbFirmware"),
        QStringLiteral("cmdConnect"), QStringLiteral("txtUser"),    QStringLiteral("txtPass"),
        QStringLiteral("cmdLogIn"),   QStringLiteral("cmdLogOut"),  QString(),
        QStringLiteral("txtName_0"),  QStringLiteral("chkMirror_0")};
    for (const char* box :
         {"txtIn_0", "txtIn_1", "txtIn_2", "txtOut_0", "txtOut_1", "txtOut_2", "cmdSave"}) {
        expected << QLatin1String(box);
    }
    for (int r = 0; r < 8; ++r) {
        expected << QStringLiteral("cmbSrc_%1").arg(r) << QStringLiteral("cmbDes_%1").arg(r);
    }
    expected << QStringLiteral("cmbSplice") << QStringLiteral("cmdHome");
    for (int i = 0; i < 4; ++i) {
        expected << QStringLiteral("Command1_%1").arg(i);
    }
    for (const char* control :
         {"txtTx", "cmdTxClear", "cmdTxCopy", "txtRx", "cmdRxClear", "cmdRxCopy"}) {
        expected << QLatin1String(control);
    }
    QCOMPARE(order, expected);
}

QTEST_MAIN(TabOrderTest)
#include "tab_order_test.moc"
