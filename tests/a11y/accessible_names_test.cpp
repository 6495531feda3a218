// The main window's table of accessible names and keys, read in the process:
// every control is in it, each caption is tied to its box, no two keys are
// the same, and a key does what it says. The tests in this folder read the
// same through the accessibility bus.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "console/accessible_names.h"
#include "console/accessible_values.h"
#include "console/splice_sweeps.h"
#include "console_driver.h"

class AccessibleNamesTest : public QObject {
    Q_OBJECT
  private slots:
    void everyControlHasANameThatIsNotItsFrames();
    void boxCaptionsAreTheBoxesBuddiesAndNames_data();
    void boxCaptionsAreTheBoxesBuddiesAndNames();
    void captionsOnTheScreenStayAsDesigned();
    void noTwoKeysCollide();
    void keysPressButtonsAndMoveTheFocus();
    void focusShowsOnEveryControlTabReaches();
    void statusAndSweepAnnouncementsReadAsWords();
};

namespace {

QList<QWidget*> InteractiveControls(QWidget* window) {
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // The tab strip's own scroll arrows are the toolkit's, named by it.
        if (w->objectName().isEmpty() && qobject_cast<QAbstractButton*>(w) != nullptr) {
            continue;
        }
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w)) {
            controls << w;
        }
    }
    return controls;
}

}  // namespace

void AccessibleNamesTest::everyControlHasANameThatIsNotItsFrames() {
    kyr::test::ConsoleDriver c(kyr::test::TemporarySettingsPath());
    const QList<QWidget*> controls = InteractiveControls(&c.window());
    // 8 services of a name, a check box and 9 ID boxes; 16 selectors; 7 boxes
    // and panes; 15 buttons.
    QVERIFY(controls.size() >= 126);
    for (QWidget* w : controls) {
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        for (QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto* frame = qobject_cast<QGroupBox*>(up)) {
                QVERIFY2(w->accessibleName() != frame->title(), qPrintable(w->objectName()));
                break;
            }
        }
    }
}

void AccessibleNamesTest::boxCaptionsAreTheBoxesBuddiesAndNames_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("ip") << "txtIP"
                        << "Label4"
                        << "IP Address"
                        << "";
    QTest::newRow("port") << "txtPort"
                          << "Label5"
                          << "TCP Port"
                          << "";
    QTest::newRow("user") << "txtUser"
                          << "lblUser"
                          << "User Name"
                          << "";
    QTest::newRow("password") << "txtPass"
                              << "Label1"
                              << "Password"
                              << "";
    QTest::newRow("firmware") << "cmbFirmware"
                              << "Label7"
                              << "Kyr Firmware"
                              << "Kyr Firmware";
    QTest::newRow("service name 3") << "txtName_2"
                                    << "lblName_2"
                                    << "Service Name"
                                    << "Service Name, service 3";
    QTest::newRow("input line 3") << "txtIn_6"
                                  << "txtIn_6_label"
                                  << "Input Line ID"
                                  << "Input Line ID, service 3, input";
    QTest::newRow("mirror mux 3") << "txtMirrorIn_7"
                                  << "lblMirrorIn_7"
                                  << "Input Mux ID"
                                  << "Input Mux ID, service 3, mirror input";
    QTest::newRow("output program 8") << "txtOut_23"
                                      << "txtOut_23_label"
                                      << "Output Program ID"
                                      << "Output Program ID, service 8, output";
    QTest::newRow("source row 1") << "cmbSrc_0"
                                  << "lblSrc"
                                  << "Source Service"
                                  << "Source Service, row 1";
}

void AccessibleNamesTest::boxCaptionsAreTheBoxesBuddiesAndNames() {
    QFETCH(QString, box);
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QFETCH(QString, description);
    kyr::test::ConsoleDriver c(kyr::test::TemporarySettingsPath());
    auto* control = c.find<QWidget>(box);
    auto* label = c.find<QLabel>(caption);
    QVERIFY(control != nullptr && label != nullptr);
    QCOMPARE(label->buddy(), control);
    QCOMPARE(label->text(), name);
    QCOMPARE(control->accessibleName(), name);
    QCOMPARE(control->accessibleDescription(), description);
}

void AccessibleNamesTest::captionsOnTheScreenStayAsDesigned() {
    // Keys are given as shortcuts, never as an '&' in a caption.
    kyr::test::ConsoleDriver c(kyr::test::TemporarySettingsPath());
    for (auto* button : c.window().findChildren<QAbstractButton*>()) {
        QVERIFY2(!button->text().contains(QLatin1Char('&')), qPrintable(button->text()));
    }
    QCOMPARE(c.find<QPushButton>(QStringLiteral("cmdConnect"))->text(), QStringLiteral("Connect"));
    QCOMPARE(c.find<QPushButton>(QStringLiteral("Command1_0"))->text(),
             QStringLiteral(" WXN_Lorimer_HD ACTIVE (Full Command)"));
    QCOMPARE(c.find<QPushButton>(QStringLiteral("Command1_0"))->accessibleName(),
             QStringLiteral("WXN_Lorimer_HD ACTIVE (Full Command)"));
}

void AccessibleNamesTest::noTwoKeysCollide() {
    kyr::test::ConsoleDriver c(kyr::test::TemporarySettingsPath());
    QList<QKeySequence> keys;
    for (auto* button : c.window().findChildren<QAbstractButton*>()) {
        if (!button->shortcut().isEmpty()) {
            keys << button->shortcut();
        }
    }
    for (auto* shortcut : c.window().findChildren<QShortcut*>()) {
        keys << shortcut->key();
    }
    // Connect, Close, Login, Logout, Apply and Save, both sweeps, four mux
    // buttons, Clear and Copy of both panes: every button has one.
    QVERIFY(keys.size() >= 15);
    std::set<QString> seen;
    for (const QKeySequence& key : keys) {
        const QString text = key.toString(QKeySequence::PortableText);
        QVERIFY2(seen.insert(text).second, qPrintable(text + QStringLiteral(" twice")));
        // Ctrl+E opens the Exchanges window; the usual editing keys stay the boxes'.
        for (QKeySequence::StandardKey taken :
             {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo,
              QKeySequence::SelectAll, QKeySequence::Find}) {
            QVERIFY2(!QKeySequence::keyBindings(taken).contains(key), qPrintable(text));
        }
        QVERIFY(key != QKeySequence(Qt::CTRL | Qt::Key_E));
    }
}

void AccessibleNamesTest::keysPressButtonsAndMoveTheFocus() {
    kyr::test::ConsoleDriver c(kyr::test::TemporarySettingsPath());
    c.window().show();
    c.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&c.window()));
    QTest::keyClick(&c.window(), Qt::Key_P, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), c.find<QWidget>(QStringLiteral("txtPort")));
    QTest::keyClick(&c.window(), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), c.find<QWidget>(QStringLiteral("cmbSrc_0")));
    QSignalSpy copied(c.find<QPushButton>(QStringLiteral("cmdRxCopy")), &QPushButton::clicked);
    QTest::keyClick(&c.window(), Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(copied.count(), 1);  // a key clicks as the mouse does, a moment later
    QSignalSpy cleared(c.find<QPushButton>(QStringLiteral("cmdTxClear")), &QPushButton::clicked);
    QTest::keyClick(&c.window(), Qt::Key_T, Qt::AltModifier | Qt::ShiftModifier);
    QTRY_COMPARE(cleared.count(), 1);
}

void AccessibleNamesTest::focusShowsOnEveryControlTabReaches() {
    // Each control Tab reaches looks different with the focus than without
    // it (a focus frame, a caret, a highlight), in the style the console uses.
    QApplication::setStyle(QStringLiteral("Windows"));
    kyr::test::ConsoleDriver c(kyr::test::TemporarySettingsPath());
    c.window().show();
    c.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&c.window()));
    QWidget* first = c.find<QWidget>(QStringLiteral("txtIP"));
    first->setFocus(Qt::TabFocusReason);
    int seen = 0;
    for (QWidget* at = first; seen == 0 || at != first; ++seen) {
        QVERIFY(seen < 80);
        const QImage focused = at->grab().toImage();
        QTest::keyClick(at, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next != at);
        QVERIFY2(at->grab().toImage() != focused, qPrintable(at->objectName()));
        at = next;
    }
    QVERIFY(seen > 40);
}

void AccessibleNamesTest::statusAndSweepAnnouncementsReadAsWords() {
    QLabel status;
    kyr::ShowLinkStatus(&status, QStringLiteral("Connected"));
    QCOMPARE(status.text(), QStringLiteral("Connected"));
    QCOMPARE(status.accessibleName(), QStringLiteral("Connection status: Connected"));
    kyr::ShowLinkStatus(&status, QString());
    QCOMPARE(status.accessibleName(), QStringLiteral("Connection status"));
    QCOMPARE(kyr::SpliceProgressText(2, kyr::GroomCall{2, 5, false}),
             std::string("Row 3 sent: source service 2, destination service 5"));
}

QTEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
