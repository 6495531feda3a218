#include <QPlainTextEdit>
#include <QTest>

#include "console/pane_buttons.h"
#include "console/pane_fill_pacer.h"
#include "console/pane_text.h"

using kyr::PaneFillPacer;
using kyr::PaneText;
using kyr::SetPaneText;

namespace {

// Every fill a pacer under test made, in order.
QStringList g_fills;

void NoteFill(QPlainTextEdit* pane, const QString& text) {
    g_fills.append(text);
    pane->setPlainText(text);
}

bool Settled(const QPlainTextEdit& pane) {
    const PaneFillPacer* pacer = PaneFillPacer::Find(&pane);
    return pacer == nullptr || !pacer->Waiting();
}

}  // namespace

class PaneFillTest : public QObject {
    Q_OBJECT
  private slots:
    void firstTextIsLaidOutAtOnce();
    void burstEndsWithTheLatestText();
    void burstIsLaidOutFewerTimesThanItHasTexts();
    void operatorEditAppliesToTheLatestText();
    void clearIsAtOnceAndStays();
    void sameTextAgainPutsTheCursorBackAtTheStart();
};

void PaneFillTest::firstTextIsLaidOutAtOnce() {
    QPlainTextEdit pane;
    SetPaneText(&pane, QStringLiteral("POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    QCOMPARE(pane.toPlainText(), QStringLiteral("POST /xmlrq HTTP/1.1\nHost: 127.0.0.1\n"));
    QCOMPARE(PaneText(&pane), QStringLiteral("POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
}

void PaneFillTest::burstEndsWithTheLatestText() {
    QPlainTextEdit pane;
    const QStringList texts = {QStringLiteral("<response id=\"G1002\">\r\n"),
                               QStringLiteral("row 2\r\nsecond line"), QStringLiteral("row 3"),
                               QStringLiteral("last\r\nof\r\nthe sweep")};
    for (const QString& text : texts) {
        SetPaneText(&pane, text);
        QCOMPARE(PaneText(&pane), text);  // Copy has the newest text at once
    }
    QTRY_VERIFY_WITH_TIMEOUT(Settled(pane), 2000);
    QCOMPARE(pane.toPlainText(), QStringLiteral("last\nof\nthe sweep"));
    QCOMPARE(PaneText(&pane), texts.last());
}

void PaneFillTest::burstIsLaidOutFewerTimesThanItHasTexts() {
    QPlainTextEdit pane;
    g_fills.clear();
    PaneFillPacer& pacer = PaneFillPacer::Of(&pane);
    constexpr int kTexts = 100;
    for (int i = 1; i <= kTexts; ++i) {
        pacer.Show(QString::number(i), NoteFill);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!pacer.Waiting(), 2000);
    QVERIFY2(g_fills.size() < kTexts, qPrintable(QString::number(g_fills.size())));
    QCOMPARE(g_fills.first(), QStringLiteral("1"));
    QCOMPARE(g_fills.last(), QString::number(kTexts));
    QCOMPARE(pane.toPlainText(), QString::number(kTexts));
}

void PaneFillTest::operatorEditAppliesToTheLatestText() {
    QPlainTextEdit pane;
    SetPaneText(&pane, QStringLiteral("first"));
    SetPaneText(&pane, QStringLiteral("second"));
    // Whether or not "second" was still waiting, the keys land in it.
    QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&pane, Qt::Key_Exclam);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(pane), 2000);
    QCOMPARE(pane.toPlainText(), QStringLiteral("second!"));
    QCOMPARE(PaneText(&pane), QStringLiteral("second!"));
}

void PaneFillTest::clearIsAtOnceAndStays() {
    QPlainTextEdit pane;
    SetPaneText(&pane, QStringLiteral("request 1"));
    SetPaneText(&pane, QStringLiteral("request 2"));
    kyr::ClearPane(&pane);
    QCOMPARE(pane.toPlainText(), QString());
    QCOMPARE(PaneText(&pane), QString());
    QTRY_VERIFY_WITH_TIMEOUT(Settled(pane), 2000);
    QCOMPARE(pane.toPlainText(), QString());  // no waiting text came back after the frame
}

void PaneFillTest::sameTextAgainPutsTheCursorBackAtTheStart() {
    QPlainTextEdit pane;
    const QString answer =
        QStringLiteral("<response id=\"G1002\" status=\"ok\">\r\n</response>\r\n");
    SetPaneText(&pane, answer);
    QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);  // the operator moves the cursor
    QVERIFY(pane.textCursor().position() > 0);
    SetPaneText(&pane, answer);
    QCOMPARE(pane.textCursor().position(), 0);
    QCOMPARE(pane.toPlainText(),
             QStringLiteral("<response id=\"G1002\" status=\"ok\">\n</response>\n"));
}

QTEST_MAIN(PaneFillTest)
#include "pane_fill_test.moc"
