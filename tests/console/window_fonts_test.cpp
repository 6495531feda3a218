// The window's fonts name a face the machine has, so the font database finds
// it by name instead of sorting every font for the nearest one.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>
#include <algorithm>

#include "console/window_fonts.h"

class WindowFontsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { kyr::InstallFontSubstitutes(); }
    void eachFontNamesTheFaceItIsDrawnIn_data();
    void eachFontNamesTheFaceItIsDrawnIn();
};

void WindowFontsTest::eachFontNamesTheFaceItIsDrawnIn_data() {
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("designed");
    QTest::newRow("controls") << kyr::ControlFont() << QStringLiteral("MS Sans Serif");
    QTest::newRow("status") << kyr::StatusFont(true) << QStringLiteral("MS Sans Serif");
    QTest::newRow("panes") << kyr::PaneFont() << QStringLiteral("Terminal");
}

void WindowFontsTest::eachFontNamesTheFaceItIsDrawnIn() {
    QFETCH(QFont, font);
    QFETCH(QString, designed);
    QStringList wanted = QFont::substitutes(designed);
    wanted.prepend(designed);
    const QStringList installed = QFontDatabase::families();
    const bool anyInstalled = std::any_of(wanted.begin(), wanted.end(), [&](const QString& name) {
        return installed.contains(name, Qt::CaseInsensitive);
    });
    if (!anyInstalled) {
        QSKIP("none of the designed faces is installed here");
    }
    // The first of the designed face and its substitutes the machine has.
    QString first;
    for (const QString& name : wanted) {
        if (installed.contains(name, Qt::CaseInsensitive)) {
            first = name;
            break;
        }
    }
    QCOMPARE(font.family().toLower(), first.toLower());
    QCOMPARE(QFontInfo(font).family(), font.family());
}

QTEST_MAIN(WindowFontsTest)
#include "window_fonts_test.moc"
