// Every caption of the services' tab strip is whole at the designed size.
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "console_driver.h"

class TabCaptionsTest : public QObject {
    Q_OBJECT
  private slots:
    void everyCaptionFitsItsTab();
};

void TabCaptionsTest::everyCaptionFitsItsTab() {
    kyr::test::ConsoleDriver c(kyr::test::TemporarySettingsPath());
    auto* strip = c.find<QTabWidget>(QStringLiteral("SSTab1"));
    QCOMPARE(strip->size(), QSize(536, 181));  // the designed size, unchanged
    QTabBar* bar = strip->tabBar();
    QCOMPARE(bar->count(), 8);
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    int right = 0;
    for (int i = 0; i < bar->count(); ++i) {
        QCOMPARE(bar->tabText(i), QStringLiteral("Service %1").arg(i + 1));
        // What the style needs to draw the caption without cutting it.
        const int needed =
            bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(i)).width() + space;
        const QRect tab = bar->tabRect(i);
        QVERIFY2(needed <= tab.width(),
                 qPrintable(QStringLiteral("tab %1: %2 pixels needed, %3 given")
                                .arg(i + 1)
                                .arg(needed)
                                .arg(tab.width())));
        QVERIFY(tab.left() >= right);  // side by side, in one row
        right = tab.right();
        QCOMPARE(tab.top(), bar->tabRect(0).top());
    }
    QVERIFY(right < strip->width());
}

QTEST_MAIN(TabCaptionsTest)
#include "tab_captions_test.moc"
