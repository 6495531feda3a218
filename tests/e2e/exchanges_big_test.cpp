// Big and binary answers with the Exchanges window showing them: the
// console's event loop is never deaf for long, and the views hold the bytes.
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "console/exchanges_window.h"
#include "console/hex_view.h"
#include "console/session_recorder.h"
#include "console_driver.h"
#include "loopback_peer.h"

using kyr::ExchangesWindow;
using kyr::test::ConsoleDriver;
using kyr::test::LoopbackPeer;

namespace {

constexpr int kPatience = 60000;
constexpr qint64 kDeafLimitMs = 100;

// How late a 10 ms timer fires at worst: the longest time the event loop
// was busy with something else.
class LatenessProbe : public QObject {
  public:
    LatenessProbe() {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 gap = m_clock.restart();
            m_worst = std::max(m_worst, gap - 10);
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 worstMs() const { return m_worst; }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worst = 0;
};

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
    qint64 worstLateMs = 0;
    qint64 receivedBytes = 0;
};

// Connects, opens the window, lets the peer send `answer` to the login and
// keeps the newest record selected as the bytes come in, as an engineer
// watching the answer would. Measures the worst lateness meanwhile.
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

    LatenessProbe probe;
    console.click(QStringLiteral("cmdLogIn"));
    QElapsedTimer deadline;
    deadline.start();
    while (received() < answer.size() && deadline.elapsed() < kPatience) {
        if (!store.Empty()) {
            window->SelectRecord(store.Size() - 1);
        }
        QTest::qWait(50);
    }
    // The newest record shown to its end, and scrolled through.
    window->SelectRecord(store.Size() - 1);
    auto* hex = window->findChild<kyr::HexView*>(QStringLiteral("viewExchangeHex"));
    for (int step = 0; step < 20; ++step) {
        hex->verticalScrollBar()->setValue(hex->verticalScrollBar()->maximum() * step / 19);
        QTest::qWait(5);
    }
    QTest::qWait(300);
    run.worstLateMs = probe.worstMs();
    run.receivedBytes = received();
    return run;
}

}  // namespace

class ExchangesBigTest : public QObject {
    Q_OBJECT
  private slots:
    void bigAnswersNeverHoldTheEventLoop_data();
    void bigAnswersNeverHoldTheEventLoop();
};

void ExchangesBigTest::bigAnswersNeverHoldTheEventLoop_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("tab");
    QTest::newRow("50 MB of XML, Raw view") << BigXmlAnswer(50'000'000) << 0;
    QTest::newRow("50 MB of XML, XML view") << BigXmlAnswer(50'000'000) << 2;
    QTest::newRow("4 MB binary, Hex view") << BinaryAnswer(4'000'000) << 1;
    QTest::newRow("4 MB binary, Raw view") << BinaryAnswer(4'000'000) << 0;
}

void ExchangesBigTest::bigAnswersNeverHoldTheEventLoop() {
    QFETCH(QByteArray, answer);
    QFETCH(int, tab);
    const BigRun run = RunBigAnswer(answer, tab);
    QCOMPARE(run.receivedBytes, answer.size());
    qInfo("worst event loop lateness: %lld ms", static_cast<long long>(run.worstLateMs));
    QVERIFY2(run.worstLateMs <= kDeafLimitMs,
             qPrintable(QStringLiteral("deaf for %1 ms").arg(run.worstLateMs)));
}

QTEST_MAIN(ExchangesBigTest)
#include "exchanges_big_test.moc"
