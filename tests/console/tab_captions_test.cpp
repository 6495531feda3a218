// Every caption of the services' tab strip is whole at the designed size, and
// the controls of its pages sit where the design puts them in any style.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "console_driver.h"

class TabCaptionsTest : public QObject {
    Q_OBJECT
  private slots:
    void everyCaptionFitsItsTab();
    void pageControlsSitWhereTheDesignPutsThem_data();
    void pageControlsSitWhereTheDesignPutsThem();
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

void TabCaptionsTest::pageControlsSitWhereTheDesignPutsThem_data() {
    QTest::addColumn<QString>("style");
    QTest::newRow("windows (the console's own)") << QStringLiteral("windows");
    QTest::newRow("fusion") << QStringLiteral("fusion");
}

// The design gives each place from the strip's top left corner, the row of
// captions included: 450, 840 and 1110 twips down (30, 56 and 74 pixels).
void TabCaptionsTest::pageControlsSitWhereTheDesignPutsThem() {
    QFETCH(QString, style);
    QVERIFY(QStyleFactory::keys().contains(style, Qt::CaseInsensitive));
    const QString before = QApplication::style()->name();
    QApplication::setStyle(style);
    {
        kyr::test::ConsoleDriver c(kyr::test::TemporarySettingsPath());
        auto* strip = c.find<QTabWidget>(QStringLiteral("SSTab1"));
        struct Expected {
            const char* name;
            int top;  // in the strip
        } const expected[] = {
            {"lblName", 30}, {"txtName", 30},     {"chkMirror", 56},
            {"frameIn", 74}, {"frameMirror", 74}, {"frameOut", 74},
        };
        for (int tab = 0; tab < strip->count(); ++tab) {
            strip->setCurrentIndex(tab);
            for (const Expected& e : expected) {
                const QString name = QStringLiteral("%1_%2").arg(QLatin1String(e.name)).arg(tab);
                auto* control = c.find<QWidget>(name);
                QVERIFY2(control != nullptr, qPrintable(name));
                QCOMPARE(control->mapTo(strip, QPoint(0, 0)).y(), e.top);
            }
        }
    }
    QApplication::setStyle(before);
}

QTEST_MAIN(TabCaptionsTest)
#include "tab_captions_test.moc"
