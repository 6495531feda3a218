// Big and binary answers with the Exchanges window showing them: the views
// hold the bytes, every character in a face that draws it, and a big record
// goes into the Raw view a slice per turn of the event loop. How long a turn
// takes is the benchmark's business (bench/e2e/recording_stage.cpp), not a
// test's: a test must pass on a small, busy machine.
#include <QAction>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

#include "console/drawable_text.h"
#include "console/exchanges_model.h"
#include "console/exchanges_window.h"
#include "console/hex_view.h"
#include "console/session_recorder.h"
#include "console/sliced_text.h"
#include "console_driver.h"
#include "loopback_peer.h"
#include "session/record_text.h"

using kyr::ExchangesWindow;
using kyr::test::ConsoleDriver;
using kyr::test::LoopbackPeer;

namespace {

constexpr int kPatience = 60000;
QByteArray Answer(const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A well-formed answer of about `bytes` bytes: many small elements.
QByteArray BigXmlAnswer(qsizetype bytes) {
    QByteArray body = "<response id=\"G1000\" status=\"ok\">\r\n";
    const QByteArray item = "  <item name=\"padding\">0123456789abcdef0123456789abcdef</item>\r\n";
    body.reserve(bytes + item.size());
    while (body.size() < bytes) {
        body += item;
    }
    body += "</response>\r\n";
    return Answer(body);
}

QByteArray BinaryAnswer(qsizetype bytes) {
    QByteArray body(bytes, Qt::Uninitialized);
    QRandomGenerator generator(1234);  // the same bytes every run
    for (qsizetype i = 0; i < bytes; ++i) {
        body[i] = static_cast<char>(generator.bounded(256));
    }
    return Answer(body);
}

struct BigRun {
    qint64 receivedBytes = 0;
    int rawSlicesAtOnce = -1;  // the newest record's Raw text put in before any turn of the loop
    int rawSlicesAtEnd = -1;   // and once it was all in
    QString rawText;           // the newest record's Raw view text
    QString expectedRaw;       // what the project's rule makes of its bytes
    QFont rawFont;
    QString firstLine;  // its "First line" cell
    QFont tableFont;
    QString hexFirstRow;
    QString hexLastRow;
    QByteArray hexBytes;
    QByteArray newestBytes;
};

// Connects, opens the window, lets the peer send `answer` to the login and
// keeps the newest record selected as the bytes come in, as an engineer
// watching the answer would; then notes what the views show of the newest.
BigRun RunBigAnswer(const QByteArray& answer, int tab) {
    LoopbackPeer peer;
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    BigRun run;
    if (!console.connectTo(peer.port())) {
        return run;
    }
    console.window().findChild<QAction*>(QStringLiteral("actExchanges"))->trigger();
    auto* window = console.window().findChild<ExchangesWindow*>(QStringLiteral("frmExchanges"));
    window->findChild<QTabWidget*>(QStringLiteral("tabExchangeViews"))->setCurrentIndex(tab);
    peer.setResponder([&peer, &answer](const QByteArray&) { peer.send(answer); });
    const kyr::SessionStore& store = console.window().Recorder().Store();
    auto received = [&store] {
        qint64 bytes = 0;
        for (std::size_t i = 0; i < store.Size(); ++i) {
            if (store.At(i).dir == kyr::Direction::Rx) {
                bytes += static_cast<qint64>(store.At(i).data.size());
            }
        }
        return bytes;
    };

    console.click(QStringLiteral("cmdLogIn"));
    QElapsedTimer deadline;
    deadline.start();
    while (received() < answer.size() && deadline.elapsed() < kPatience) {
        if (!store.Empty()) {
            window->SelectRecord(store.Size() - 1);
        }
        QTest::qWait(50);
    }
    run.receivedBytes = received();
    // The newest record shown to its end, and scrolled through.
    window->SelectRecord(store.Size() - 1);
    auto* raw = window->findChild<QPlainTextEdit*>(QStringLiteral("txtExchangeRaw"));
    auto* sliced = raw->findChild<kyr::SlicedText*>();
    run.rawSlicesAtOnce = sliced->Slices();
    auto* hex = window->findChild<kyr::HexView*>(QStringLiteral("viewExchangeHex"));
    for (int step = 0; step < 20; ++step) {
        hex->verticalScrollBar()->setValue(hex->verticalScrollBar()->maximum() * step / 19);
        QTest::qWait(5);
    }
    if (!QTest::qWaitFor([sliced] { return !sliced->Loading(); }, kPatience)) {
        return run;
    }
    run.rawSlicesAtEnd = sliced->Slices();
    const kyr::Record& newest = store.At(store.Size() - 1);
    run.newestBytes = QByteArray(newest.data.data(), static_cast<qsizetype>(newest.data.size()));
    // The text as put in (toPlainText would turn no-break spaces into spaces).
    run.rawText = raw->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    run.rawFont = raw->font();
    run.expectedRaw =
        QString::fromStdString(kyr::VisibleRawText(newest.data, ExchangesWindow::kRawLineLimit));
    auto* table = window->findChild<QTableView*>(QStringLiteral("tblExchanges"));
    run.firstLine = table->model()
                        ->index(static_cast<int>(store.Size()) - 1, kyr::ExchangesModel::kFirstLine)
                        .data()
                        .toString();
    run.tableFont = table->font();
    run.hexBytes = hex->Bytes();
    run.hexFirstRow = hex->RowText(0);
    run.hexLastRow = hex->RowText(hex->RowCount() - 1);
    return run;
}

}  // namespace

class ExchangesBigTest : public QObject {
    Q_OBJECT
  private slots:
    void bigAnswersAreShownInSlicesInFacesThatDrawThem_data();
    void bigAnswersAreShownInSlicesInFacesThatDrawThem();
};

void ExchangesBigTest::bigAnswersAreShownInSlicesInFacesThatDrawThem_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("tab");
    QTest::newRow("50 MB of XML, Raw view") << BigXmlAnswer(50'000'000) << 0;
    QTest::newRow("50 MB of XML, XML view") << BigXmlAnswer(50'000'000) << 2;
    QTest::newRow("4 MB binary, Hex view") << BinaryAnswer(4'000'000) << 1;
    QTest::newRow("4 MB binary, Raw view") << BinaryAnswer(4'000'000) << 0;
    QTest::newRow("4 MB binary, XML view") << BinaryAnswer(4'000'000) << 2;
}

// Every character of the text is one the face draws by itself: nothing sends
// Qt through the installed fonts (and no "OpenType support missing").
bool AllDrawnBy(const QString& text, const QFont& font) {
    const kyr::DrawableText& face = kyr::DrawableText::For(font);
    const QList<uint> points = text.toUcs4();
    return std::all_of(points.begin(), points.end(), [&face](uint c) {
        return c != 0 && c != 0xFFFD && (c >= 0x20 || c == '\n') && face.Draws(c);
    });
}

void ExchangesBigTest::bigAnswersAreShownInSlicesInFacesThatDrawThem() {
    QFETCH(QByteArray, answer);
    QFETCH(int, tab);
    const BigRun run = RunBigAnswer(answer, tab);
    QCOMPARE(run.receivedBytes, answer.size());
    QVERIFY2(run.rawSlicesAtEnd >= 0, "the Raw view never finished loading");
    // The work is cut up: a record's Raw text is not put in in one turn.
    const qsizetype shownBytes = run.newestBytes.size();
    if (shownBytes > 64 * 1024) {
        QCOMPARE(run.rawSlicesAtOnce, 1);
        QVERIFY2(run.rawSlicesAtEnd > 1, qPrintable(QString::number(run.rawSlicesAtEnd)));
    }
    // What is shown is the project's rule, with only what the face lacks written out.
    QCOMPARE(run.rawText, kyr::DrawableText::For(run.rawFont).Of(run.expectedRaw));
    QVERIFY(AllDrawnBy(run.rawText, run.rawFont));
    QVERIFY(AllDrawnBy(run.firstLine, run.tableFont));
    QCOMPARE(run.hexBytes, run.newestBytes);
    for (const QString& row : {run.hexFirstRow, run.hexLastRow}) {
        QVERIFY2(std::all_of(row.begin(), row.end(),
                             [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; }),
                 qPrintable(row));
    }
}

QTEST_MAIN(ExchangesBigTest)
#include "exchanges_big_test.moc"
