// The console against a misbehaving device: each fault of the table is run on
// a fresh window, and afterwards the console must still turn its event loop,
// its status and buttons must tell the truth, no request may have left that the
// operator (or a sweep's own rule) did not cause, and its memory must be back
// near where it was before.

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <initializer_list>
#include <memory>

#include "arrival_log.h"
#include "console_driver.h"
#include "device_answers.h"
#include "loopback_peer.h"
#include "message_box_watcher.h"
#include "refused_port.h"
#include "sim_process.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define KYR_ASAN_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KYR_ASAN_BUILD 1
#endif
#endif

using kyr::sim::test::kPatience;
using kyr::sim::test::SimProcess;
using kyr::test::ArrivalLog;
using kyr::test::AttributeValue;
using kyr::test::ConsoleDriver;
using kyr::test::HttpOk;
using kyr::test::LoopbackPeer;
using kyr::test::MessageBoxWatcher;
using kyr::test::OkAnswer;
using kyr::test::RefusedPort;

enum class Fault {
    Refused,
    ClosedMidSweep,
    Dripped,
    Huge,
    SimBadBytes,
    RawBytes,
    Burst,
    Silent,
    ConnectCloseStorm,
};
Q_DECLARE_METATYPE(Fault)

namespace {

// For the cases that move tens of megabytes through a sanitizer build.
constexpr int kLongPatience = 4 * kPatience;
constexpr qsizetype kHugeBody = 50 * 1024 * 1024;
constexpr int kBurstAnswers = 10000;
constexpr int kStormRounds = 1000;
// Memory may grow this much over a case and still count as "back near the
// start": each row has its own bound, so a leak in a small case cannot hide
// in the room the 50 MB answer needs (it stays in the session's store, as
// the Exchanges window shows it). The small cases grew 2.5 to 4.7 MB.
constexpr qint64 kSmallCaseGrowthKiB = 16 * 1024;
constexpr qint64 kHugeCaseGrowthKiB = 64 * 1024;

const QString kStat = QStringLiteral("lblStat");
const QString kClosed = QStringLiteral("Closed");
const QString kConnected = QStringLiteral("Connected");
const QString kPeerClosing = QStringLiteral("Peer is closing the connection");

template <std::size_t N>
QByteArray Bytes(const char (&text)[N]) {
    return QByteArray(text, static_cast<qsizetype>(N - 1));  // embedded NULs kept
}

// A login answer whose body is padded to 50 MiB by one comment.
QByteArray HugeLoginAnswer() {
    const QByteArray start =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"G1000\" status=\"ok\">\r\n"
        "  <session sid=\"S50\" manager-id=\"M50\" />\r\n<!--";
    const QByteArray end = "-->\r\n</response>\r\n";
    return HttpOk(start + QByteArray(kHugeBody - start.size() - end.size(), 'x') + end);
}

// Raw answers: the readable id, then bytes no device should send, then "END".
QByteArray EveryByteAndBrokenUtf8() {
    QByteArray bytes = "HTTP/1.1 200 OK\r\n\r\n<response id=\"G1002\" status=\"ok\">";
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    // An overlong '/', a surrogate, a byte that never starts a sequence, a cut sequence.
    bytes += Bytes("\xC0\xAF\xED\xA0\x80\xF5\x80\xE2\x82");
    return bytes + "</response>END";
}

QString LatinOneRun(int from, int to) {
    QString text;
    for (int c = from; c <= to; ++c) {
        text += QChar(c);
    }
    return text;
}

const QByteArray kAccented = Bytes("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // e-acute, euro, emoji

QByteArray ControlsInUtf8() {
    return "HTTP/1.1 200 OK\r\n\r\n<response id=\"G1002\" status=\"ok\">" +
           Bytes("\0\x01\x07\x08\x1B[31m\x7F") + kAccented + Bytes("\0</response>END");
}

#ifdef Q_OS_LINUX
// Resident memory, after handing the allocator's free pages back to the
// system: what the process holds, not what malloc keeps for later.
qint64 ResidentKiB() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // A /proc file has no size, so it is read whole rather than line by line.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}
#endif

// Complete requests the simulator took in, from its exchange log.
int LoggedRequests(const QString& logFile) {
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    int count = 0;
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        if (line.value(QStringLiteral("direction")).toString() == QStringLiteral("rx")) {
            ++count;
        }
    }
    return count;
}

// Every text the status label showed, sampled far more often than the poll changes it.
class StatusTrail {
  public:
    explicit StatusTrail(const ConsoleDriver& console) : m_console(console) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Sample(); });
        m_timer.start();
    }
    void Sample() {
        const QString now = m_console.text(kStat);
        if (m_seen.isEmpty() || m_seen.last() != now) {
            m_seen.append(now);
        }
    }
    // The last texts shown were these, in this order.
    bool EndsWith(const QStringList& texts) {
        Sample();
        return m_seen.size() >= texts.size() && m_seen.mid(m_seen.size() - texts.size()) == texts;
    }
    const QStringList& Seen() const { return m_seen; }

  private:
    const ConsoleDriver& m_console;
    QTimer m_timer;
    QStringList m_seen;
};

// One fault's world: a console on its own settings file, the device it talks
// to (a kyr-sim or a loopback peer), and the watchers.
class Rig {
  public:
    Rig()
        : m_console(std::filesystem::path(
              m_dir.filePath(QStringLiteral("TestApp.ini")).toStdU16String())),
          m_trail(m_console),
          m_arrivals(m_console) {}

    ConsoleDriver& Console() { return m_console; }
    MessageBoxWatcher& Boxes() { return m_boxes; }
    StatusTrail& Trail() { return m_trail; }
    ArrivalLog& Arrivals() { return m_arrivals; }
    SimProcess* Sim() { return m_sim.get(); }
    LoopbackPeer* Peer() { return m_peer.get(); }
    int Cursor() { return m_console.window().State().sweepCursor.Row(); }
    bool Connected() { return m_console.window().State().connected; }

    bool StartSim(const QStringList& flags) {
        m_log = m_dir.filePath(QStringLiteral("exchanges.jsonl"));
        m_sim = std::make_unique<SimProcess>();
        return m_sim->start(flags + QStringList{QStringLiteral("--log"), m_log});
    }
    void StartPeer() { m_peer = std::make_unique<LoopbackPeer>(); }
    quint16 DevicePort() const { return m_sim ? m_sim->port() : m_peer->port(); }

    // Requests the device has taken in; -1 when there is no device.
    int RequestsAtDevice() const {
        if (m_sim) {
            return LoggedRequests(m_log);
        }
        if (m_peer) {
            return static_cast<int>(m_peer->requests().size());
        }
        return -1;
    }
    int TcpErrorBoxes() const {
        return static_cast<int>(std::count_if(
            m_boxes.seen().begin(), m_boxes.seen().end(),
            [](const auto& box) { return box.title == QStringLiteral("TCP ERROR"); }));
    }

  private:
    QTemporaryDir m_dir;
    ConsoleDriver m_console;
    MessageBoxWatcher m_boxes;
    StatusTrail m_trail;
    ArrivalLog m_arrivals;
    QString m_log;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<LoopbackPeer> m_peer;
};

void ConnectToDevice(Rig& rig) {
    ConsoleDriver& c = rig.Console();
    c.setText(QStringLiteral("txtIP"), QStringLiteral("127.0.0.1"));
    c.setText(QStringLiteral("txtPort"), QString::number(rig.DevicePort()));
    c.click(QStringLiteral("cmdConnect"));
    QTRY_COMPARE_WITH_TIMEOUT(c.text(kStat), kConnected, kPatience);
}

void LogIn(Rig& rig) {
    rig.Console().click(QStringLiteral("cmdLogIn"));
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Console().window().State().session.sessionId.empty(), kPatience);
}

// Waits, with the event loop running, for the simulator to print a line holding text.
bool SimSays(Rig& rig, const QString& text) {
    return QTest::qWaitFor([&] { return !rig.Sim()->waitForLine(text, 0).isEmpty(); }, kPatience);
}

// Rows r: service r + 1 onto service r + 1; every other row stays "Disabled".
void SelectRows(Rig& rig, std::initializer_list<int> rows) {
    for (const int r : rows) {
        rig.Console().select(QStringLiteral("cmbSrc_%1").arg(r), r + 1);
        rig.Console().select(QStringLiteral("cmbDes_%1").arg(r), r + 1);
    }
}

QByteArray OutputProgramOf(const QByteArray& request) {
    return AttributeValue(request.mid(request.indexOf("<output-program ")), "id");
}

// ---- the faults ----------------------------------------------------------

void RunRefused(Rig& rig) {
    ConsoleDriver& c = rig.Console();
    c.setText(QStringLiteral("txtIP"), QStringLiteral("127.0.0.1"));
    c.setText(QStringLiteral("txtPort"), QString::number(RefusedPort()));
    c.click(QStringLiteral("cmdConnect"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.Trail().EndsWith({QStringLiteral("Error"), kClosed}), kPatience);
    QVERIFY(!rig.Boxes().seen().isEmpty());
    QVERIFY2(rig.Boxes().seen().first().text.endsWith(QStringLiteral(".  Error Number= 10061")),
             qPrintable(rig.Boxes().seen().first().text));
    QCOMPARE(rig.Boxes().seen().first().icon, QMessageBox::Critical);
}

void RunClosedMidSweep(Rig& rig) {
    // Answers 1 (login), 2 (row 0) and 3 (row 1); then the device hangs up.
    QVERIFY(rig.StartSim({QStringLiteral("--close-after"), QStringLiteral("3")}));
    ConnectToDevice(rig);
    LogIn(rig);
    SelectRows(rig, {0, 1, 2, 3, 4});
    rig.Console().click(QStringLiteral("cmbSplice"));
    QVERIFY(SimSays(rig, QStringLiteral("after 3 answers")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.Trail().EndsWith({kConnected, kPeerClosing, kClosed}), kPatience);
    // The third answer moved the sweep to row 2, whose request met a closing link.
    QCOMPARE(rig.Cursor(), 2);
}

void RunDripped(Rig& rig) {
    rig.StartPeer();
    struct Drip {
        QTimer timer;
        QByteArray answer = OkAnswer("G1002");
        qsizetype sent = 0;
    };
    auto drip = std::make_shared<Drip>();
    drip->timer.setInterval(10);
    LoopbackPeer* peer = rig.Peer();
    QObject::connect(&drip->timer, &QTimer::timeout, &drip->timer, [peer, d = drip.get()] {
        if (d->sent < d->answer.size()) {
            peer->send(d->answer.mid(d->sent++, 1));
        } else {
            d->timer.stop();
        }
    });
    peer->setResponder([drip](const QByteArray& request) {
        if (AttributeValue(request, "request id") == "G1002" && drip->sent == 0) {
            drip->timer.start();
        }
    });
    rig.Arrivals().KeepTexts();
    ConnectToDevice(rig);
    SelectRows(rig, {0, 1});
    rig.Console().click(QStringLiteral("cmbSplice"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.Arrivals().Bytes(), drip->answer.size(), kLongPatience);

    const QStringList& pieces = rig.Arrivals().Texts();
    qInfo("dripped answer of %lld bytes came as %lld arrivals",
          static_cast<long long>(drip->answer.size()), static_cast<long long>(pieces.size()));
    QVERIFY(pieces.size() > 1);
    QCOMPARE(pieces.join(QString()), QString::fromLatin1(drip->answer));
    for (const QString& piece : pieces) {
        QVERIFY2(!piece.contains(QStringLiteral("response id=\"G1002\"")), qPrintable(piece));
    }
    QCOMPARE(rig.Console().text(QStringLiteral("txtRx")), pieces.last());
    QCOMPARE(rig.Console().text(QStringLiteral("lblRXBytes")),
             QString::number(pieces.last().size()));
    QCOMPARE(rig.Cursor(), 0);  // no piece held a whole id: the sweep waits at row 0
    peer->setResponder(nullptr);
}

void RunHuge(Rig& rig) {
    rig.StartPeer();
    LoopbackPeer* peer = rig.Peer();
    auto total = std::make_shared<qsizetype>(0);
    peer->setResponder([peer, total](const QByteArray& request) {
        if (AttributeValue(request, "request id") == "G1000") {
            const QByteArray answer = HugeLoginAnswer();
            *total = answer.size();
            peer->send(answer);
        }
    });
    ConnectToDevice(rig);
    rig.Console().click(QStringLiteral("cmdLogIn"));
    QTRY_VERIFY_WITH_TIMEOUT(*total > 0 && rig.Arrivals().Bytes() == *total, kLongPatience);
    const ArrivalLog& arrivals = rig.Arrivals();
    qInfo("%lld-byte answer came as %d arrivals; the last one %lld bytes",
          static_cast<long long>(*total), arrivals.Count(),
          static_cast<long long>(arrivals.LastCount()));
    QVERIFY(arrivals.Count() > 1);
    QCOMPARE(rig.Console().window().State().session.sessionId, std::string("S50"));
    QCOMPARE(rig.Console().window().State().session.managerId, std::string("M50"));
    const QString pane = rig.Console().text(QStringLiteral("txtRx"));
    QCOMPARE(pane.size(), arrivals.LastCount());
    QVERIFY(pane == arrivals.LastText());
    QVERIFY(pane.endsWith(QStringLiteral("-->\r\n</response>\r\n")));
    QCOMPARE(rig.Console().text(QStringLiteral("lblRXBytes")),
             QString::number(arrivals.LastCount()));
    // What the pane shows holds every character of the last arrival.
    QString shown = rig.Console().find<QPlainTextEdit>(QStringLiteral("txtRx"))->toPlainText();
    shown.remove(QLatin1Char('\n'));
    QString exact = pane;
    exact.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    QVERIFY(shown == exact);
    peer->setResponder(nullptr);
}

void RunSimBadBytes(Rig& rig) {
    QVERIFY(rig.StartSim({QStringLiteral("--bad-bytes")}));
    rig.Arrivals().KeepTexts();
    ConnectToDevice(rig);
    LogIn(rig);  // the id stays readable amid the bytes
    const QString shown = rig.Arrivals().Texts().join(QString());
    QVERIFY2(!shown.contains(QChar(0)), "a NUL reached the RX pane");
    QVERIFY(shown.contains(QChar(0x2400)));  // the NUL, as its picture
    QVERIFY(shown.contains(QStringLiteral("<response id=\"G1000\"")));
    QVERIFY(shown.endsWith(QStringLiteral("</response>\r\n")));
    SelectRows(rig, {0, 1});
    rig.Console().click(QStringLiteral("cmbSplice"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.Cursor(), 2, kPatience);  // both rows answered
}

void RunRawBytes(Rig& rig, const QByteArray& payload, const QString& mustShow) {
    rig.StartPeer();
    LoopbackPeer* peer = rig.Peer();
    auto answered = std::make_shared<bool>(false);
    peer->setResponder([peer, answered, payload](const QByteArray&) {
        if (!*answered) {
            *answered = true;
            peer->send(payload);
        }
    });
    ConnectToDevice(rig);
    SelectRows(rig, {0, 1});
    rig.Console().click(QStringLiteral("cmbSplice"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.Arrivals().Bytes(), payload.size(), kPatience);
    QCOMPARE(rig.Arrivals().Count(), 1);  // one small write on loopback: one arrival
    QTRY_COMPARE_WITH_TIMEOUT(rig.Cursor(), 1, kPatience);
    const QString pane = rig.Console().text(QStringLiteral("txtRx"));
    QCOMPARE(rig.Console().text(QStringLiteral("lblRXBytes")), QString::number(payload.size()));
    QVERIFY2(!pane.contains(QChar(0)), "a NUL reached the RX pane");
    QVERIFY(pane.contains(QChar(0x2400)));
    QVERIFY(pane.contains(QStringLiteral("<response id=\"G1002\" status=\"ok\">")));
    QVERIFY(pane.contains(mustShow));
    QVERIFY2(pane.endsWith(QStringLiteral("</response>END")), "the pane was cut short");
}

void RunBurst(Rig& rig) {
    rig.StartPeer();
    LoopbackPeer* peer = rig.Peer();
    // Written back to back, ten every millisecond, so that they reach the
    // console in many arrivals, not in a handful.
    struct Burst {
        QTimer timer;
        QByteArray answer = OkAnswer("G1002");
        int sent = 0;
    };
    auto burst = std::make_shared<Burst>();
    burst->timer.setInterval(1);
    QObject::connect(&burst->timer, &QTimer::timeout, &burst->timer, [peer, b = burst.get()] {
        for (int i = 0; i < 10 && b->sent < kBurstAnswers; ++i, ++b->sent) {
            peer->send(b->answer);
        }
        if (b->sent == kBurstAnswers) {
            b->timer.stop();
        }
    });
    peer->setResponder([burst](const QByteArray&) {
        if (burst->sent == 0 && !burst->timer.isActive()) {
            burst->timer.start();
        }
    });
    const QByteArray& answer = burst->answer;
    ConsoleDriver& c = rig.Console();
    for (int n = 1; n <= 8; ++n) {  // output program ids that tell the rows apart
        c.setText(QStringLiteral("txtOut_%1").arg(3 * n - 1), QStringLiteral("P%1").arg(n));
    }
    ConnectToDevice(rig);
    SelectRows(rig, {0, 3, 6});
    c.click(QStringLiteral("cmbSplice"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.Arrivals().Bytes(), qint64{kBurstAnswers} * answer.size(),
                              kLongPatience);
    const int arrivals = rig.Arrivals().Count();
    qInfo("%d answers (%lld bytes) came as %d arrivals; cursor %d", kBurstAnswers,
          static_cast<long long>(kBurstAnswers * answer.size()), arrivals, rig.Cursor());

    QVERIFY(arrivals > 8);  // far more steps than rows
    // Each arrival moves the sweep by one step, whatever it holds: rows 3 and 6
    // at most once each, then the cursor stops past the last row.
    QTRY_VERIFY_WITH_TIMEOUT(peer->requests().size() == 1 + std::min(arrivals, 2), kPatience);
    QList<QByteArray> programs;
    for (const QByteArray& request : peer->requests()) {
        programs.append(OutputProgramOf(request));
    }
    const QList<QByteArray> rows{"P1", "P4", "P7"};
    QCOMPARE(programs, rows.mid(0, programs.size()));
    const int expectedCursor = arrivals >= 4 ? 8 : QList<int>{3, 6, 7}.at(arrivals - 1);
    QCOMPARE(rig.Cursor(), expectedCursor);
    QVERIFY(rig.Cursor() >= 0 && rig.Cursor() <= 8);
    peer->setResponder(nullptr);
}

void RunSilent(Rig& rig) {
    QVERIFY(rig.StartSim({QStringLiteral("--silent-groom")}));
    ConnectToDevice(rig);
    LogIn(rig);
    SelectRows(rig, {0, 1});
    rig.Console().click(QStringLiteral("cmbSplice"));
    QVERIFY(SimSays(rig, QStringLiteral("groom G1002 left unanswered")));
    QCOMPARE(rig.Cursor(), 0);
}

void RunConnectCloseStorm(Rig& rig) {
    QVERIFY(rig.StartSim({}));
    ConsoleDriver& c = rig.Console();
    c.setText(QStringLiteral("txtIP"), QStringLiteral("127.0.0.1"));
    c.setText(QStringLiteral("txtPort"), QString::number(rig.DevicePort()));
    auto* connectButton = c.find<QPushButton>(QStringLiteral("cmdConnect"));
    auto* closeButton = c.find<QPushButton>(QStringLiteral("cmdClose"));
    // First as the operator can press them (only the button the last poll
    // enabled responds), then with both handlers run on every round, as a
    // press runs them, faster than the poll swaps the buttons.
    for (const bool everyRound : {false, true}) {
        for (int round = 0; round < kStormRounds; ++round) {
            if (everyRound) {
                emit connectButton->clicked();
                emit closeButton->clicked();
            } else {
                connectButton->click();
                closeButton->click();
            }
            QCoreApplication::processEvents();
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(c.text(kStat) == kClosed && connectButton->isEnabled(), kPatience);
    QCOMPARE(rig.RequestsAtDevice(), 0);
    ConnectToDevice(rig);  // and now one Connect works
}

}  // namespace

class FaultCampaignTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void consoleSurvivesTheFault_data();
    void consoleSurvivesTheFault();
};

void FaultCampaignTest::initTestCase() {
    // Qt's first window loads fonts and the platform once; that is not a fault's memory.
    ConsoleDriver warmUp(kyr::test::TemporarySettingsPath());
    QTest::qWait(50);
}

void FaultCampaignTest::consoleSurvivesTheFault_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QByteArray>("payload");  // raw answer, for the raw-bytes faults
    QTest::addColumn<QString>("mustShow");    // what the RX pane must show of it
    QTest::addColumn<QString>("status");      // lblStat at the end
    QTest::addColumn<bool>("connected");      // connected, and so the buttons
    QTest::addColumn<int>("tcpErrorBoxes");   // "TCP ERROR" boxes shown
    QTest::addColumn<int>("fewestRequests");  // requests the device took in,
    QTest::addColumn<int>("mostRequests");    //   all caused by the operator
    QTest::addColumn<qint64>("growthKiB");    // the most memory may grow over the case

    QTest::newRow("connection refused") << Fault::Refused << QByteArray() << QString() << kClosed
                                        << false << 1 << -1 << -1 << kSmallCaseGrowthKiB;
    QTest::newRow("device closes mid-sweep")
        << Fault::ClosedMidSweep << QByteArray() << QString() << kClosed << false << 0 << 3 << 3
        << kSmallCaseGrowthKiB;
    QTest::newRow("answer dripped a byte every 10 ms")
        << Fault::Dripped << QByteArray() << QString() << kConnected << true << 0 << 1 << 1
        << kSmallCaseGrowthKiB;
    QTest::newRow("50 MB answer") << Fault::Huge << QByteArray() << QString() << kConnected << true
                                  << 0 << 1 << 1 << kHugeCaseGrowthKiB;
    QTest::newRow("simulator's bad bytes")
        << Fault::SimBadBytes << QByteArray() << QString() << kConnected << true << 0 << 3 << 3
        << kSmallCaseGrowthKiB;
    QTest::newRow("every byte value and broken UTF-8")
        << Fault::RawBytes << EveryByteAndBrokenUtf8() << LatinOneRun(0xA0, 0xFF) << kConnected
        << true << 0 << 2 << 2 << kSmallCaseGrowthKiB;
    QTest::newRow("NUL and control bytes in UTF-8")
        << Fault::RawBytes << ControlsInUtf8() << QString::fromUtf8(kAccented) << kConnected << true
        << 0 << 2 << 2 << kSmallCaseGrowthKiB;
    QTest::newRow("10,000 answers in a burst")
        << Fault::Burst << QByteArray() << QString() << kConnected << true << 0 << 2 << 3
        << kSmallCaseGrowthKiB;
    QTest::newRow("device never answers a splice")
        << Fault::Silent << QByteArray() << QString() << kConnected << true << 0 << 2 << 2
        << kSmallCaseGrowthKiB;
    QTest::newRow("Connect and Close pressed 1,000 times")
        << Fault::ConnectCloseStorm << QByteArray() << QString() << kConnected << true << 0 << 0
        << 0 << kSmallCaseGrowthKiB;
}

void FaultCampaignTest::consoleSurvivesTheFault() {
    QFETCH(Fault, fault);
    QFETCH(QByteArray, payload);
    QFETCH(QString, mustShow);
    QFETCH(QString, status);
    QFETCH(bool, connected);
    QFETCH(int, tcpErrorBoxes);
    QFETCH(int, fewestRequests);
    QFETCH(int, mostRequests);
    QFETCH(qint64, growthKiB);

#ifdef Q_OS_LINUX
    const qint64 residentBefore = ResidentKiB();
#endif
    Rig rig;
    ConsoleDriver& c = rig.Console();

    switch (fault) {
        case Fault::Refused:
            RunRefused(rig);
            break;
        case Fault::ClosedMidSweep:
            RunClosedMidSweep(rig);
            break;
        case Fault::Dripped:
            RunDripped(rig);
            break;
        case Fault::Huge:
            RunHuge(rig);
            break;
        case Fault::SimBadBytes:
            RunSimBadBytes(rig);
            break;
        case Fault::RawBytes:
            RunRawBytes(rig, payload, mustShow);
            break;
        case Fault::Burst:
            RunBurst(rig);
            break;
        case Fault::Silent:
            RunSilent(rig);
            break;
        case Fault::ConnectCloseStorm:
            RunConnectCloseStorm(rig);
            break;
    }
    if (QTest::currentTestFailed()) {
        return;
    }

    // Alive: the event loop turns, and the status poll still runs (it writes
    // the label back on its next tick).
    bool turned = false;
    QTimer::singleShot(0, &rig.Console().window(), [&turned] { turned = true; });
    QTRY_VERIFY_WITH_TIMEOUT(turned, kPatience);
    c.find<QLabel>(kStat)->setText(QString());
    QTRY_COMPARE_WITH_TIMEOUT(c.text(kStat), status, kPatience);

    // The status and the buttons tell the truth.
    QCOMPARE(rig.Connected(), connected);
    QCOMPARE(c.find<QPushButton>(QStringLiteral("cmdConnect"))->isEnabled(), !connected);
    QCOMPARE(c.find<QPushButton>(QStringLiteral("cmdClose"))->isEnabled(), connected);
    QCOMPARE(rig.TcpErrorBoxes(), tcpErrorBoxes);

    // Nothing left unasked: after three more polls the device has taken in
    // only what the operator's clicks and the sweep's rule sent.
    QVERIFY(c.waitForStatusPolls(3));
    const int requests = rig.RequestsAtDevice();
    if (fewestRequests >= 0) {
        QVERIFY2(requests >= fewestRequests && requests <= mostRequests,
                 qPrintable(QStringLiteral("%1 requests at the device").arg(requests)));
    }

    // Responsive: a click still builds its request, and the send gate follows the flag.
    c.click(QStringLiteral("cmdTxClear"));
    c.click(QStringLiteral("Command1_3"));
    const QString tx = c.text(QStringLiteral("txtTx"));
    QVERIFY(tx.contains(QStringLiteral("<request id=\"G1099\"")));
    QVERIFY(tx.contains(QStringLiteral("mpeg-output=\"standby\"")));
    QCOMPARE(c.text(QStringLiteral("lblTXBytes")), QString::number(tx.size()));
    if (connected) {
        // Sent, and its answer makes nothing else go out.
        QTRY_COMPARE_WITH_TIMEOUT(rig.RequestsAtDevice(), requests + 1, kPatience);
        QVERIFY(c.waitForStatusPolls(2));
        QCOMPARE(rig.RequestsAtDevice(), requests + 1);
    }
    if (rig.Sim() != nullptr) {
        QVERIFY(rig.Sim()->isHealthy());
    }

    // Memory back near where it started, once the panes are cleared.
    c.click(QStringLiteral("cmdRxClear"));
    c.click(QStringLiteral("cmdTxClear"));
    rig.Arrivals().Forget();
    QTest::qWait(50);
#if defined(Q_OS_LINUX) && !defined(KYR_ASAN_BUILD)
    const qint64 residentAfter = ResidentKiB();
    qInfo("VmRSS %lld kB before, %lld kB after (%+lld kB)", static_cast<long long>(residentBefore),
          static_cast<long long>(residentAfter),
          static_cast<long long>(residentAfter - residentBefore));
    QVERIFY(residentBefore > 0 && residentAfter > 0);
    QVERIFY2(residentAfter <= residentBefore + growthKiB,
             qPrintable(QStringLiteral("grew by %1 kB").arg(residentAfter - residentBefore)));
#elif defined(Q_OS_LINUX)
    // A sanitizer build holds freed blocks in quarantine, so its resident size
    // says nothing about the console; leaks are the leak checker's to report.
    Q_UNUSED(growthKiB)
    qInfo("VmRSS %lld kB before, %lld kB after (sanitizer build: not compared)",
          static_cast<long long>(residentBefore), static_cast<long long>(ResidentKiB()));
#endif
}

QTEST_MAIN(FaultCampaignTest)
#include "fault_campaign_test.moc"
