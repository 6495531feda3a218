// The Exchanges window on its own: the store's bound, XML of big and broken
// bodies, and the ways to it by keyboard and context menu.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "console/exchanges_window.h"
#include "console/session_recorder.h"
#include "console_driver.h"
#include "loopback_peer.h"
#include "transcript/transcript_writer.h"

using kyr::ExchangesWindow;
using kyr::test::ConsoleDriver;
using kyr::test::LoopbackPeer;

namespace {

constexpr int kPatience = 15000;

ExchangesWindow* OpenWindow(ConsoleDriver& c) {
    c.window().findChild<QAction*>(QStringLiteral("actExchanges"))->trigger();
    return c.window().findChild<ExchangesWindow*>(QStringLiteral("frmExchanges"));
}

kyr::Record Rx(std::uint64_t seq, std::string data) {
    kyr::Record r;
    r.seq = seq;
    r.tUs = static_cast<std::int64_t>(seq) * 1000;
    r.time = "2026-12-24T02:00:00.000Z";
    r.conn = 1;
    r.dir = kyr::Direction::Rx;
    r.data = std::move(data);
    return r;
}

QString TranscriptWith(const QTemporaryDir& dir, const std::vector<kyr::Record>& records) {
    const QString path = dir.filePath(QStringLiteral("t.jsonl"));
    kyr::TranscriptWriter writer;
    std::string error;
    writer.Open(path.toStdString(), {1, "2026-12-24T02:00:00.000Z", "test", "127.0.0.1:1"}, error);
    for (const kyr::Record& r : records) {
        writer.Append(r);
    }
    return path;
}

}  // namespace

class ExchangesWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void theBoundDropsTheOldestAndSaysSo();
    void theTableFollowsTheSessionWithoutTakingTheSelection();
    void bigBodiesAreFormattedOnRequestOffTheEventLoop();
    void aBrokenBodyShowsTheParserMessageAndItsByte();
    void ctrlEAndThePaneMenusOpenTheWindow();
    void theWindowIsUsableByKeyboard();
};

void ExchangesWindowTest::theBoundDropsTheOldestAndSaysSo() {
    LoopbackPeer peer;
    peer.setResponder([&peer](const QByteArray&) {
        peer.send("HTTP/1.1 200 OK\r\nContent-Length: 22\r\n\r\n<response id=\"G1099\"/>");
    });
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    c.window().Recorder().SetBound({6, 1 << 20});
    QVERIFY(c.connectTo(peer.port()));
    ExchangesWindow* window = OpenWindow(c);
    for (int i = 0; i < 3; ++i) {
        const std::size_t before = c.window().Recorder().Store().Appended();
        c.click(QStringLiteral("Command1_0"));
        QTRY_COMPARE_WITH_TIMEOUT(c.window().Recorder().Store().Appended(), before + 2, kPatience);
    }
    // connect, connected, three requests and three answers: eight, six kept.
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblExchanges"));
    // Six rows show before the table has caught up with the last drop (a row
    // of a record gone reads empty): wait for the first row to be record 3.
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->index(0, 0).data().toString(), QStringLiteral("3"),
                              kPatience);
    QCOMPARE(table->model()->rowCount(), 6);
    QCOMPARE(table->model()->index(5, 0).data().toString(), QStringLiteral("8"));
    const QString info = window->findChild<QLabel*>(QStringLiteral("lblExchangeInfo"))->text();
    QVERIFY2(info.contains(QStringLiteral("2 oldest records dropped")), qPrintable(info));
    QVERIFY2(info.startsWith(QStringLiteral("Live session: 6 records")), qPrintable(info));
}

void ExchangesWindowTest::theTableFollowsTheSessionWithoutTakingTheSelection() {
    LoopbackPeer peer;
    peer.setResponder([&peer](const QByteArray&) {
        peer.send("HTTP/1.1 200 OK\r\nContent-Length: 22\r\n\r\n<response id=\"G1099\"/>");
    });
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    c.window().Recorder().SetBound({8, 1 << 20});
    QVERIFY(c.connectTo(peer.port()));
    ExchangesWindow* window = OpenWindow(c);
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblExchanges"));
    auto click = [&] {
        const std::size_t before = c.window().Recorder().Store().Appended();
        c.click(QStringLiteral("Command1_1"));
        return QTest::qWaitFor(
            [&] { return c.window().Recorder().Store().Appended() == before + 2; }, kPatience);
    };
    QVERIFY(click());
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 4, kPatience);
    window->SelectRecord(2);  // record 3, the first request
    for (int i = 0; i < 2; ++i) {
        QVERIFY(click());
    }
    // Eight records now, none dropped yet: the selection is where it was.
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 8, kPatience);
    const auto selected = [&] {
        return table->model()->index(table->currentIndex().row(), 0).data().toString();
    };
    QCOMPARE(selected(), QStringLiteral("3"));
    QVERIFY(click());  // records 1 and 2 dropped: record 3 moves up a row, still selected
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->index(0, 0).data().toString(), QStringLiteral("3"),
                              kPatience);
    QCOMPARE(selected(), QStringLiteral("3"));
    QCOMPARE(window->ShownIndex(), 0);
}

void ExchangesWindowTest::bigBodiesAreFormattedOnRequestOffTheEventLoop() {
    std::string body = "<response id=\"G1000\">";
    while (body.size() < 3'000'000) {
        body += "<item>x</item>";
    }
    body += "</response>";
    QTemporaryDir dir;
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QString error;
    QVERIFY2(window->OpenTranscript(TranscriptWith(dir, {Rx(1, "HTTP/1.1 200 OK\r\n\r\n" + body)}),
                                    &error),
             qPrintable(error));
    window->findChild<QTabWidget*>(QStringLiteral("tabExchangeViews"))->setCurrentIndex(2);
    window->SelectRecord(0);
    auto* xml = window->findChild<QPlainTextEdit*>(QStringLiteral("txtExchangeXml"));
    auto* format = window->findChild<QPushButton*>(QStringLiteral("cmdFormatXml"));
    QVERIFY(format->isVisible());
    QVERIFY2(xml->toPlainText().startsWith(QStringLiteral("The body is 2.9 MB")),
             qPrintable(xml->toPlainText().left(80)));
    format->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        xml->toPlainText().startsWith(QStringLiteral("<response id=\"G1000\">\n  <item>x</item>")),
        kPatience);
}

void ExchangesWindowTest::aBrokenBodyShowsTheParserMessageAndItsByte() {
    // The mismatch is seen at the end of "</b>": character 25 of the body, byte 44 of the record.
    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";  // 19 bytes
    QTemporaryDir dir;
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QString error;
    QVERIFY(window->OpenTranscript(
        TranscriptWith(dir, {Rx(1, head + "<response id=\"G1\"><a></b></response>")}), &error));
    window->findChild<QTabWidget*>(QStringLiteral("tabExchangeViews"))->setCurrentIndex(2);
    window->SelectRecord(0);
    auto* xml = window->findChild<QPlainTextEdit*>(QStringLiteral("txtExchangeXml"));
    QTRY_COMPARE_WITH_TIMEOUT(
        xml->toPlainText(),
        QStringLiteral("Not well-formed XML: Opening and ending tag mismatch. "
                       "(at byte 44 of the record, line 1, column 25 of the "
                       "body)."),
        kPatience);
    // Raw is never altered by it.
    auto* raw = window->findChild<QPlainTextEdit*>(QStringLiteral("txtExchangeRaw"));
    QCOMPARE(raw->toPlainText(), QStringLiteral("HTTP/1.1 200 OK\\r\\n\n\\r\\n\n"
                                                "<response id=\"G1\"><a></b></response>"));
}

void ExchangesWindowTest::ctrlEAndThePaneMenusOpenTheWindow() {
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    QVERIFY(QTest::qWaitForWindowExposed(&c.window()));
    auto* action = c.window().findChild<QAction*>(QStringLiteral("actExchanges"));
    QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    QCOMPARE(action->text(), QStringLiteral("Show all exchanges\u2026"));
    c.window().activateWindow();
    QTest::keyClick(&c.window(), Qt::Key_E, Qt::ControlModifier);
    auto* window = c.window().findChild<ExchangesWindow*>(QStringLiteral("frmExchanges"));
    QTRY_VERIFY_WITH_TIMEOUT(window != nullptr && window->isVisible(), kPatience);
    window->close();

    for (const char* pane : {"txtTx", "txtRx"}) {
        auto* edit = c.find<QPlainTextEdit>(QLatin1String(pane));
        emit edit->customContextMenuRequested(QPoint(10, 10));
        QMenu* menu = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* m = qobject_cast<QMenu*>(w); m != nullptr && m->isVisible()) {
                        menu = m;
                    }
                }
                return menu != nullptr;
            }(),
            kPatience);
        QVERIFY(menu->actions().contains(action));
        menu->close();
    }
}

void ExchangesWindowTest::theWindowIsUsableByKeyboard() {
    ConsoleDriver c(kyr::test::TemporarySettingsPath());
    ExchangesWindow* window = OpenWindow(c);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblExchanges"));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    table->setFocus();
    // Tab walks the list, the tabs, the view shown, Find and its buttons, the
    // file buttons ("Live session" only when a file is shown), and round again.
    QStringList order;
    for (int i = 0; i < 9; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order,
             (QStringList{QStringLiteral("tblExchanges"), QStringLiteral("qt_tabwidget_tabbar"),
                          QStringLiteral("txtExchangeRaw"), QStringLiteral("txtFind"),
                          QStringLiteral("cmdFindPrevious"), QStringLiteral("cmdFindNext"),
                          QStringLiteral("cmdSaveTranscript"), QStringLiteral("cmdOpenTranscript"),
                          QStringLiteral("tblExchanges")}));
    window->activateWindow();
    QTest::keyClick(table, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QLineEdit*>(QStringLiteral("txtFind"))->hasFocus(),
                             kPatience);
}

QTEST_MAIN(ExchangesWindowTest)
#include "exchanges_window_test.moc"
