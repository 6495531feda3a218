#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "arrival_log.h"
#include "console_driver.h"
#include "message_box_watcher.h"
#include "sim_process.h"

using kyr::sim::test::kPatience;
using kyr::sim::test::SimProcess;
using kyr::test::ArrivalLog;
using kyr::test::ConsoleDriver;
using kyr::test::MessageBoxWatcher;

namespace {

// Every request the simulator received, by request id, from its exchange log.
QStringList ReceivedIds(const QString& logFile) {
    QFile file(logFile);
    QStringList ids;
    if (!file.open(QIODevice::ReadOnly)) {
        return ids;
    }
    static const QRegularExpression id(QStringLiteral("<request id=\"(G\\d+)\""));
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        if (line.value(QStringLiteral("direction")).toString() == QStringLiteral("rx")) {
            ids << id.match(line.value(QStringLiteral("text")).toString()).captured(1);
        }
    }
    return ids;
}

// What the simulator has written so far, from its exchange log.
struct Sent {
    int answers = 0;
    qint64 bytes = 0;
};

Sent SentAnswers(const QString& logFile) {
    QFile file(logFile);
    Sent sent;
    if (!file.open(QIODevice::ReadOnly)) {
        return sent;
    }
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        if (line.value(QStringLiteral("direction")).toString() == QStringLiteral("tx")) {
            ++sent.answers;
            sent.bytes += line.value(QStringLiteral("bytes")).toInteger();
        }
    }
    return sent;
}

class Session {
  public:
    explicit Session(const QStringList& flags)
        : m_log(m_dir.filePath(QStringLiteral("exchanges.jsonl"))),
          m_console(kyr::test::EightDistinctServices()) {
        m_started = m_sim.start(flags + QStringList{QStringLiteral("--log"), m_log});
    }

    bool connect() { return m_started && m_console.connectTo(m_sim.port()); }
    SimProcess& sim() { return m_sim; }
    ConsoleDriver& console() { return m_console; }
    QStringList received() const { return ReceivedIds(m_log); }
    Sent sent() const { return SentAnswers(m_log); }
    ArrivalLog& arrivals() { return m_arrivals; }
    int cursor() { return m_console.window().State().sweepCursor.Row(); }
    void selectAllRows() {
        for (int r = 0; r < 8; ++r) {
            m_console.select(QStringLiteral("cmbSrc_%1").arg(r), r + 1);
            m_console.select(QStringLiteral("cmbDes_%1").arg(r), 8 - r);
        }
    }

  private:
    QTemporaryDir m_dir;
    QString m_log;
    SimProcess m_sim;
    ConsoleDriver m_console;
    ArrivalLog m_arrivals{m_console};
    bool m_started = false;
};

const QString kStat = QStringLiteral("lblStat");

// The simulator's next output line holding `text`, waited for while the
// console's event loop keeps running (it has to send and read meanwhile).
QString NextLine(SimProcess& sim, const QString& text) {
    QDeadlineTimer deadline(kPatience);
    while (!deadline.hasExpired()) {
        const QString line = sim.waitForLine(text, 0);
        if (!line.isEmpty()) {
            return line;
        }
        QTest::qWait(10);
    }
    return {};
}

QStringList Times(const QString& id, int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        ids << id;
    }
    return ids;
}

}  // namespace

class ConsoleSimTest : public QObject {
    Q_OBJECT
  private slots:
    void aWholeSessionRunsAgainstTheSimulator();
    void pairedAnswersAdvanceOneRowEach();
    void splitAnswersStallTheSweep();
    void closedMidSweepShowsPeerClosingThenClosed();
    void silentDeviceStopsTheSweepAtItsRow();
    void badBytesAndBigBodiesAreShown_data();
    void badBytesAndBigBodiesAreShown();
};

void ConsoleSimTest::aWholeSessionRunsAgainstTheSimulator() {
    Session s({});
    QVERIFY(s.connect());
    ConsoleDriver& c = s.console();

    c.click(QStringLiteral("cmdLogIn"));
    const QString login = NextLine(s.sim(), QStringLiteral("login Admin: session "));
    QVERIFY(!login.isEmpty());
    const QString sid =
        login.section(QStringLiteral("session "), 1).section(QLatin1Char(','), 0, 0);
    const QString manager = login.section(QStringLiteral("manager "), 1);
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(c.window().State().session.sessionId), sid,
                              kPatience);
    QCOMPARE(QString::fromStdString(c.window().State().session.managerId), manager);
    QCOMPARE(QString::fromStdString(c.window().State().session.farmerId), manager);
    QVERIFY(c.text(QStringLiteral("txtRx")).contains(QStringLiteral("session sid=\"") + sid));

    // All eight rows, one per answer, to the end.
    s.selectAllRows();
    c.click(QStringLiteral("cmbSplice"));
    for (int r = 0; r < 8; ++r) {
        const QString expected =
            QStringLiteral("splice 1/%1i/000C/102 -> 1/%2o/0008/%2").arg(r + 1).arg(8 - r);
        QVERIFY2(!NextLine(s.sim(), expected).isEmpty(), qPrintable(expected));
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.cursor(), 8, kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(c.text(QStringLiteral("txtRx")).contains(QStringLiteral("G1002")),
                             kPatience);

    c.click(QStringLiteral("Command1_0"));
    QVERIFY(!NextLine(s.sim(), QStringLiteral("mux 0000 on 1/6o: active")).isEmpty());
    c.click(QStringLiteral("Command1_3"));
    QVERIFY(!NextLine(s.sim(), QStringLiteral("mux 0000 on 1/6o: standby")).isEmpty());
    c.click(QStringLiteral("cmdLogOut"));
    QVERIFY(!NextLine(s.sim(), QStringLiteral("logout: session ") + sid).isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(s.received().size(), 12, kPatience);
    const QStringList expected =
        QStringList{QStringLiteral("G1000")} + Times(QStringLiteral("G1002"), 8) +
        QStringList{QStringLiteral("G1099"), QStringLiteral("G1099"), QStringLiteral("G1004")};
    QCOMPARE(s.received(), expected);
    QVERIFY(s.sim().isHealthy());
}

void ConsoleSimTest::pairedAnswersAdvanceOneRowEach() {
    // Each answer comes twice in one write: one arrival, one response id.
    Session s({QStringLiteral("--pair")});
    QVERIFY(s.connect());
    s.console().click(QStringLiteral("cmdLogIn"));
    QTRY_VERIFY_WITH_TIMEOUT(!s.console().window().State().session.sessionId.empty(), kPatience);
    s.selectAllRows();
    s.console().click(QStringLiteral("cmbSplice"));
    QTRY_COMPARE_WITH_TIMEOUT(s.cursor(), 8, kPatience);
    QVERIFY(s.console().waitForStatusPolls(1));
    const QStringList expected =
        QStringList{QStringLiteral("G1000")} + Times(QStringLiteral("G1002"), 8);
    QCOMPARE(s.received(), expected);
}

void ConsoleSimTest::splitAnswersStallTheSweep() {
    // Every answer dripped in pieces far smaller than a response id: no piece
    // names the request it answers, so the sweep waits at its first row.
    Session s({QStringLiteral("--split"), QStringLiteral("400"), QStringLiteral("--split-delay"),
               QStringLiteral("1")});
    QVERIFY(s.connect());
    ConsoleDriver& c = s.console();
    c.click(QStringLiteral("cmdLogIn"));
    QVERIFY(!NextLine(s.sim(), QStringLiteral("login Admin: session ")).isEmpty());
    // The last piece of the login answer ends it; the pane shows that piece alone.
    QTRY_VERIFY_WITH_TIMEOUT(c.text(QStringLiteral("txtRx")).endsWith(QLatin1Char('\n')),
                             kPatience);
    QVERIFY(c.text(QStringLiteral("lblRXBytes")).toInt() < 10);
    QVERIFY(c.window().State().session.sessionId.empty());

    s.selectAllRows();
    c.click(QStringLiteral("cmbSplice"));
    QTRY_COMPARE_WITH_TIMEOUT(s.received().size(), 2, kPatience);
    // Every byte of both answers has reached the console, the last piece too.
    QTRY_VERIFY_WITH_TIMEOUT(s.sent().answers == 2 && s.arrivals().Bytes() == s.sent().bytes,
                             kPatience);
    QCOMPARE(s.received(), (QStringList{QStringLiteral("G1000"), QStringLiteral("G1002")}));
    QCOMPARE(s.cursor(), 0);
    QVERIFY(s.sim().isHealthy());
}

void ConsoleSimTest::closedMidSweepShowsPeerClosingThenClosed() {
    Session s({QStringLiteral("--close-after"), QStringLiteral("3")});
    QVERIFY(s.connect());
    MessageBoxWatcher boxes;
    ConsoleDriver& c = s.console();
    c.click(QStringLiteral("cmdLogIn"));
    QTRY_VERIFY_WITH_TIMEOUT(!c.window().State().session.sessionId.empty(), kPatience);
    s.selectAllRows();
    QStringList shown;
    c.click(QStringLiteral("cmbSplice"));
    QTRY_VERIFY_WITH_TIMEOUT(c.noteStatus(shown) == QStringLiteral("Closed"), kPatience);
    QVERIFY2(shown.contains(QStringLiteral("Peer is closing the connection")),
             qPrintable(shown.join(QLatin1Char('|'))));
    QVERIFY(!c.window().State().connected);
    QVERIFY(boxes.seen().isEmpty());
    // Login and two rows were answered; the third row went out as the device hung up.
    QVERIFY(s.received().size() <= 4);
    QVERIFY(s.cursor() >= 1 && s.cursor() <= 3);
    QVERIFY(s.sim().isHealthy());
}

void ConsoleSimTest::silentDeviceStopsTheSweepAtItsRow() {
    Session s({QStringLiteral("--silent-groom")});
    QVERIFY(s.connect());
    ConsoleDriver& c = s.console();
    c.click(QStringLiteral("cmdLogIn"));
    QTRY_VERIFY_WITH_TIMEOUT(!c.window().State().session.sessionId.empty(), kPatience);
    c.select(QStringLiteral("cmbSrc_3"), 2);
    c.select(QStringLiteral("cmbDes_3"), 5);
    c.select(QStringLiteral("cmbSrc_6"), 1);
    c.select(QStringLiteral("cmbDes_6"), 1);
    c.click(QStringLiteral("cmbSplice"));
    QVERIFY(!NextLine(s.sim(), QStringLiteral("groom G1002 left unanswered")).isEmpty());
    QVERIFY(c.waitForStatusPolls(1));
    QCOMPARE(s.received(), (QStringList{QStringLiteral("G1000"), QStringLiteral("G1002")}));
    QCOMPARE(s.cursor(), 3);
    // Still responsive: a click builds and sends the next request at once.
    c.click(QStringLiteral("Command1_2"));
    QVERIFY(!NextLine(s.sim(), QStringLiteral("mux 0000 on 1/6o: active")).isEmpty());
}

void ConsoleSimTest::badBytesAndBigBodiesAreShown_data() {
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("sessionInFirstPiece");
    QTest::newRow("NUL and bytes that are not UTF-8")
        << QStringList{QStringLiteral("--bad-bytes")} << true;
    // A 1 MB answer comes in many pieces; its session element, after the
    // padding, is in a later piece than its id, so no session is taken.
    QTest::newRow("1 MB bodies") << QStringList{QStringLiteral("--body-bytes"),
                                                QStringLiteral("1000000")}
                                 << false;
}

void ConsoleSimTest::badBytesAndBigBodiesAreShown() {
    QFETCH(QStringList, flags);
    QFETCH(bool, sessionInFirstPiece);
    Session s(flags);
    QVERIFY(s.connect());
    ConsoleDriver& c = s.console();
    c.click(QStringLiteral("cmdLogIn"));
    QVERIFY(!NextLine(s.sim(), QStringLiteral("login Admin: session ")).isEmpty());
    // The answer's last bytes end up in the RX pane, whatever bytes came before.
    QTRY_VERIFY_WITH_TIMEOUT(c.text(QStringLiteral("txtRx")).endsWith(QStringLiteral("\r\n")),
                             kPatience);
    QTRY_COMPARE_WITH_TIMEOUT(!c.window().State().session.sessionId.empty(), sessionInFirstPiece,
                              kPatience);
    if (sessionInFirstPiece) {
        // Session keys are read from the raw bytes: a NUL before them cuts nothing.
        c.click(QStringLiteral("Command1_1"));
        QVERIFY(!NextLine(s.sim(), QStringLiteral("mux 0000 on 1/6o: standby")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(c.text(QStringLiteral("txtRx")).contains(QStringLiteral("G1099")),
                                 kPatience);
        QVERIFY(c.text(QStringLiteral("txtRx")).contains(QChar(0x2400)));
    }
    QVERIFY(c.text(QStringLiteral("lblRXBytes")).toInt() > 0);
    QVERIFY(c.window().isVisible());
    QVERIFY(s.sim().isHealthy());
}

QTEST_MAIN(ConsoleSimTest)
#include "console_sim_test.moc"
