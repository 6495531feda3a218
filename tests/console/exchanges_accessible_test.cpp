// The Exchanges window as assistive technology reads it: every control named
// from the one table, the table's rows with their cells' texts, the Hex
// view's rows through the text interface (a 10 MB record too), and Find
// driven by its keys.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "console/exchanges_accessible_names.h"
#include "console/exchanges_window.h"
#include "console/hex_view.h"
#include "console_driver.h"
#include "transcript/transcript_writer.h"

using kyr::ExchangesWindow;
using kyr::HexView;
using kyr::test::ConsoleDriver;

namespace {

constexpr int kPatience = 15000;

const char kAnswer[] = "HTTP/1.1 200 OK\r\nContent-Length: 22\r\n\r\n<response id=\"G1002\"/>";

ExchangesWindow* OpenWindow(ConsoleDriver& c) {
    c.window().findChild<QAction*>(QStringLiteral("actExchanges"))->trigger();
    return c.window().findChild<ExchangesWindow*>(QStringLiteral("frmExchanges"));
}

// A transcript of two answers, G1001 and G1002, shown in the window.
bool ShowTwoAnswers(ExchangesWindow& window, const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("two.jsonl"));
    kyr::TranscriptWriter writer;
    std::string error;
    writer.Open(path.toStdString(), {1, "2026-12-24T02:00:00.000Z", "test", "127.0.0.1:1"}, error);
    for (std::uint64_t seq : {1u, 2u}) {
        kyr::Record r;
        r.seq = seq;
        r.tUs = static_cast<std::int64_t>(seq) * 1000;
        r.time = "2026-12-24T02:00:00.000Z";
        r.conn = 1;
        r.dir = kyr::Direction::Rx;
        r.data = kAnswer;
        r.data.replace(r.data.find("G1002"), 5, seq == 1 ? "G1001" : "G1002");
        writer.Append(r);
    }
    QString opened;
    return window.OpenTranscript(path, &opened);
}

QAccessibleTextInterface* TextOf(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face == nullptr ? nullptr : face->textInterface();
}

}  // namespace

class ExchangesAccessibleTest : public QObject {
    Q_OBJECT
  private slots:
    void everyControlIsNamedFromTheTable();
    void theTableExposesRowsWithTheirCellTexts();
    void theHexViewExposesTheRowsItDraws();
    void aTenMegabyteRecordIsReadByRows();
    void findIsDrivenByItsKeys();
    void noTwoControlsShareAMnemonic();
};

void ExchangesAccessibleTest::everyControlIsNamedFromTheTable() {
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(window);
    QCOMPARE(whole->role(), QAccessible::Window);
    QCOMPARE(whole->text(QAccessible::Name), QStringLiteral("Exchanges"));
    QSet<QString> heard;
    for (const kyr::AccessibleWords& words : kyr::ExchangesAccessibleWords()) {
        auto* control = window->findChild<QWidget*>(QLatin1String(words.objectName));
        QVERIFY2(control != nullptr, words.objectName);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(face != nullptr, words.objectName);
        const QString name = face->text(QAccessible::Name);
        if (words.name != nullptr) {
            QCOMPARE(name, QString::fromUtf8(words.name));
        }
        QCOMPARE(face->text(QAccessible::Description), QString::fromUtf8(words.description));
        // Two controls never read alike.
        const QString said = name + QLatin1Char('|') + face->text(QAccessible::Description);
        QVERIFY2(!heard.contains(said), qPrintable(said));
        heard.insert(said);
    }
    // The captions on the screen are what is said, not their mnemonics or colons.
    const auto nameOf = [&](const char* objectName) {
        return QAccessible::queryAccessibleInterface(
                   window->findChild<QWidget*>(QLatin1String(objectName)))
            ->text(QAccessible::Name);
    };
    QCOMPARE(nameOf("txtFind"), QStringLiteral("Find"));
}

void ExchangesAccessibleTest::theTableExposesRowsWithTheirCellTexts() {
    QTemporaryDir dir;
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QVERIFY(ShowTwoAnswers(*window, dir));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(
        window->findChild<QTableView*>(QStringLiteral("tblExchanges")));
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells != nullptr);
    QCOMPARE(cells->rowCount(), 2);
    QCOMPARE(cells->columnCount(), 7);
    const struct {
        int row, column;
        const char* text;
    } kCells[] = {{0, 0, "1"},  {0, 3, "rx"},    {0, 5, "G1001"},          {1, 0, "2"},
                  {1, 4, "61"}, {1, 5, "G1002"}, {1, 6, "HTTP/1.1 200 OK"}};
    for (const auto& cell : kCells) {
        QAccessibleInterface* face = cells->cellAt(cell.row, cell.column);
        QVERIFY(face != nullptr);
        QCOMPARE(face->text(QAccessible::Name), QString::fromUtf8(cell.text));
    }
    QCOMPARE(cells->columnDescription(5), QStringLiteral("Id"));
}

void ExchangesAccessibleTest::theHexViewExposesTheRowsItDraws() {
    HexView view;
    view.resize(700, 200);
    view.SetBytes(QByteArray("<response id=\"G1002\"/>"));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
    QCOMPARE(face->role(), QAccessible::EditableText);
    QVERIFY(face->state().readOnly);
    QVERIFY(face->state().multiLine);
    QAccessibleTextInterface* text = face->textInterface();
    QVERIFY(text != nullptr);
    const QString rows = QStringLiteral(
        "00000000  3c 72 65 73 70 6f 6e 73 65 20 69 64 3d 22 47 31  <response id=\"G1\n"
        "00000010  30 30 32 22 2f 3e                                002\"/>");
    QCOMPARE(text->characterCount(), rows.size());
    QCOMPARE(text->text(0, text->characterCount()), rows);
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(90, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("00000010  30 30 32 22 2f 3e                                002\"/>"));
    QCOMPARE(start, 76);
    QCOMPARE(end, rows.size());
    QCOMPARE(text->textAtOffset(13, QAccessible::WordBoundary, &start, &end), QStringLiteral("72"));
    QCOMPARE(start, 13);

    // Found bytes are the selection, from the first one's hex to the last one's.
    QVERIFY(view.Find("G1002", false));
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(text->text(start, end),
             QStringLiteral("47 31  <response id=\"G1\n00000010  30 30 32"));
    QCOMPARE(text->cursorPosition(), 52);
    // And the other way: where the tool puts the caret, the keyboard is.
    text->setCursorPosition(76 + 10 + 3 * 4);
    QCOMPARE(view.CursorByte(), 20);
    text->setSelection(0, 59, 64);  // "<resp" in the ASCII column
    QCOMPARE(view.SelectionStart(), 0);
    QCOMPARE(view.SelectionLength(), 5);
}

void ExchangesAccessibleTest::aTenMegabyteRecordIsReadByRows() {
    QByteArray bytes(10 * 1024 * 1024, 'A');
    bytes.replace(0x500000, 5, "G1002");
    HexView view;
    view.resize(700, 200);
    view.SetBytes(bytes);
    QAccessibleTextInterface* text = TextOf(&view);
    // 655,360 rows of 75 characters, a newline after all but the last.
    QCOMPARE(text->characterCount(), 655360 * 76 - 1);
    const int row = 0x50000 * 76;
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(row + 20, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("00500000  47 31 30 30 32 41 41 41 41 41 41 41 41 41 41 41  "
                            "G1002AAAAAAAAAAA\n"));
    QCOMPARE(start, row);
    QCOMPARE(text->text(text->characterCount() - 16, text->characterCount()),
             QStringLiteral("AAAAAAAAAAAAAAAA"));
    text->setCursorPosition(row + 13);  // the second byte's hex
    QCOMPARE(view.CursorByte(), 0x500001);
    // ... and the view scrolled there: that character is in sight.
    QVERIFY(view.viewport()->rect().contains(view.TextCharRect(row + 13)));
}

void ExchangesAccessibleTest::findIsDrivenByItsKeys() {
    QTemporaryDir dir;
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QVERIFY(ShowTwoAnswers(*window, dir));
    window->SelectRecord(1);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblExchanges"));
    auto* find = window->findChild<QLineEdit*>(QStringLiteral("txtFind"));
    auto* raw = window->findChild<QPlainTextEdit*>(QStringLiteral("txtExchangeRaw"));
    auto* result = window->findChild<QLabel*>(QStringLiteral("lblFindResult"));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(find->hasFocus(), kPatience);
    QTest::keyClicks(find, QStringLiteral("G1002"));
    QTest::keyClick(find, Qt::Key_Return);
    // Raw: "HTTP/1.1 200 OK\r\n", "Content-Length: 22\r\n", "\r\n", the body.
    QCOMPARE(raw->textCursor().selectedText(), QStringLiteral("G1002"));
    QCOMPARE(result->text(), QStringLiteral("Found on line 4"));
    QTest::keyClick(find, Qt::Key_F3);  // rounds the end to the same place
    QCOMPARE(raw->textCursor().selectedText(), QStringLiteral("G1002"));
    QTest::keyClicks(find, QStringLiteral("X"));
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(result->text(), QStringLiteral("Not found"));
    // Escape leaves Find for the view; a second one closes the window.
    QTest::keyClick(find, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(raw->hasFocus(), kPatience);
    QVERIFY(window->isVisible());
    QTest::keyClick(raw, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kPatience);
}

void ExchangesAccessibleTest::noTwoControlsShareAMnemonic() {
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QStringList captions;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        captions << button->text();
    }
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() != nullptr) {
            captions << label->text();
        }
    }
    const auto* views = window->findChild<QTabWidget*>(QStringLiteral("tabExchangeViews"));
    for (int tab = 0; tab < views->count(); ++tab) {
        captions << views->tabText(tab);
    }
    QMap<QChar, QString> taken;
    for (const QString& caption : captions) {
        const qsizetype amp = caption.indexOf(QLatin1Char('&'));
        if (amp < 0 || amp + 1 >= caption.size()) {
            continue;
        }
        const QChar key = caption.at(amp + 1).toLower();
        QVERIFY2(
            !taken.contains(key),
            qPrintable(QStringLiteral("Alt+%1: %2 and %3").arg(key, taken.value(key), caption)));
        taken.insert(key, caption);
    }
    // Every button, the Find caption and the three views have one.
    QCOMPARE(taken.size(), 10);
}

QTEST_MAIN(ExchangesAccessibleTest)
#include "exchanges_accessible_test.moc"
