#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "console_driver.h"
#include "device_answers.h"
#include "loopback_peer.h"
#include "message_box_watcher.h"

using kyr::test::AttributeValue;
using kyr::test::ConsoleDriver;
using kyr::test::LoopbackPeer;
using kyr::test::MessageBoxWatcher;
using kyr::test::OkAnswer;

namespace {

QByteArray Body(const QByteArray& request) {
    return request.mid(request.indexOf("\r\n\r\n") + 4);
}

// Answers every request with its own id, as a device does.
void AnswerEveryRequest(LoopbackPeer& peer) {
    peer.setResponder([&peer](const QByteArray& request) {
        const QByteArray id = AttributeValue(request, "request id");
        peer.send(id == "G1000" ? OkAnswer(id, "<session sid=\"S9\" manager-id=\"M5\" />")
                                : OkAnswer(id));
    });
}

QString Name(const char* stem, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(stem)).arg(index);
}

// Gives service n distinct ids so a request shows whose boxes it used.
void SetServiceIds(ConsoleDriver& console, int n) {
    const int i = n - 1;
    for (int k = 0; k < 3; ++k) {
        console.setText(Name("txtIn", 3 * i + k), QStringLiteral("in%1.%2").arg(n).arg(k));
        console.setText(Name("txtOut", 3 * i + k), QStringLiteral("out%1.%2").arg(n).arg(k));
    }
}

QByteArray IdAfter(const QByteArray& body, const QByteArray& element) {
    return AttributeValue(body.mid(body.indexOf("<" + element + " ")), "id");
}

}  // namespace

class SpliceEndToEndTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void allInSendsOneRowPerAnswer();
    void allOutTakesBothPathsFromTheDestination();
    void emptyIdsStopTheSweepWithTheFirstMessage();
    void applyAndSaveDuringASweepEndsItAtTheNextAnswer();
    void failedRowInsideTheIntakeShowsTheAnswerAfterTheBox();

  private:
    std::unique_ptr<LoopbackPeer> m_peer;
    std::unique_ptr<ConsoleDriver> m_console;
};

void SpliceEndToEndTest::init() {
    m_peer = std::make_unique<LoopbackPeer>();
    m_console = std::make_unique<ConsoleDriver>(kyr::test::TemporarySettingsPath());
    AnswerEveryRequest(*m_peer);
    QVERIFY(m_console->connectTo(m_peer->port()));
    m_console->click(QStringLiteral("cmdLogIn"));
    QTRY_COMPARE(m_console->window().State().session.sessionId, std::string("S9"));
    m_peer->clearReceived();
}

void SpliceEndToEndTest::allInSendsOneRowPerAnswer() {
    ConsoleDriver& c = *m_console;
    SetServiceIds(c, 3);
    SetServiceIds(c, 4);
    SetServiceIds(c, 7);
    c.select(QStringLiteral("cmbSrc_2"), 3);
    c.select(QStringLiteral("cmbDes_2"), 4);
    c.select(QStringLiteral("cmbSrc_5"), 7);
    c.select(QStringLiteral("cmbDes_5"), 3);
    c.select(QStringLiteral("cmbDes_6"), 5);  // no source: All In skips it
    c.click(QStringLiteral("cmbSplice"));
    QTRY_COMPARE(m_peer->requests().size(), 2);
    QVERIFY(c.waitForStatusPolls(1));
    QCOMPARE(m_peer->requests().size(), 2);
    QCOMPARE(c.window().State().sweepCursor.Row(), 6);

    const QByteArray first = Body(m_peer->requests()[0]);
    const QByteArray second = Body(m_peer->requests()[1]);
    for (const QByteArray& body : {first, second}) {
        QCOMPARE(AttributeValue(body, "request id"), QByteArray("G1002"));
        QCOMPARE(AttributeValue(body, "sid"), QByteArray("S9"));
        QCOMPARE(IdAfter(body, "manager"), QByteArray("M5"));
        QCOMPARE(IdAfter(body, "farmer"), QByteArray("M5"));
    }
    QCOMPARE(IdAfter(first, "gige-input-line"), QByteArray("in3.0"));
    QCOMPARE(IdAfter(first, "output-program"), QByteArray("out4.2"));
    QCOMPARE(IdAfter(second, "input-program"), QByteArray("in7.2"));
    QCOMPARE(IdAfter(second, "gige-output-line"), QByteArray("out3.0"));
}

void SpliceEndToEndTest::allOutTakesBothPathsFromTheDestination() {
    ConsoleDriver& c = *m_console;
    SetServiceIds(c, 6);
    c.select(QStringLiteral("cmbSrc_1"), 2);
    c.select(QStringLiteral("cmbDes_1"), 6);
    // Edited in the tab without Apply and Save: used at once.
    c.setText(QStringLiteral("txtIn_16"), QStringLiteral(" edited "));
    c.click(QStringLiteral("cmdHome"));
    QTRY_COMPARE(m_peer->requests().size(), 1);
    const QByteArray body = Body(m_peer->requests()[0]);
    QCOMPARE(AttributeValue(body, "request id"), QByteArray("G1003"));
    QCOMPARE(IdAfter(body, "gige-input-line"), QByteArray("in6.0"));
    QCOMPARE(IdAfter(body, "gige-input-mux"), QByteArray("edited"));
    QCOMPARE(IdAfter(body, "gige-output-mux"), QByteArray("out6.1"));
    QVERIFY(!body.contains("<redundancy"));
}

void SpliceEndToEndTest::emptyIdsStopTheSweepWithTheFirstMessage() {
    ConsoleDriver& c = *m_console;
    MessageBoxWatcher boxes;
    c.setText(QStringLiteral("txtIn_0"), QStringLiteral("   "));
    c.setText(QStringLiteral("txtOut_5"), QString());
    c.select(QStringLiteral("cmbSrc_0"), 1);
    c.select(QStringLiteral("cmbDes_0"), 2);
    c.click(QStringLiteral("cmbSplice"));
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen()[0].title, QStringLiteral("Error"));
    QCOMPARE(boxes.seen()[0].icon, QMessageBox::NoIcon);
    QCOMPARE(boxes.seen()[0].text,
             QStringLiteral("Please enter the Input Line ID for the source service"));
    QVERIFY(c.waitForStatusPolls(1));
    QVERIFY(m_peer->received().isEmpty());

    boxes.clear();
    c.select(QStringLiteral("cmbSrc_0"), 0);
    c.click(QStringLiteral("cmbSplice"));
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen()[0].text,
             QStringLiteral("There is no proper source and destination selected."));
    QCOMPARE(c.window().State().sweepCursor.Row(), -1);
}

void SpliceEndToEndTest::applyAndSaveDuringASweepEndsItAtTheNextAnswer() {
    ConsoleDriver& c = *m_console;
    MessageBoxWatcher boxes;
    m_peer->setResponder(nullptr);  // hold the answers
    c.select(QStringLiteral("cmbSrc_0"), 1);
    c.select(QStringLiteral("cmbDes_0"), 2);
    c.select(QStringLiteral("cmbSrc_3"), 1);
    c.select(QStringLiteral("cmbDes_3"), 2);
    c.click(QStringLiteral("cmbSplice"));
    QTRY_COMPARE(m_peer->requests().size(), 1);
    c.click(QStringLiteral("cmdSave"));  // every row back to "Disabled"
    m_peer->send(OkAnswer("G1002"));
    QTRY_VERIFY(c.text(QStringLiteral("txtRx")).contains(QStringLiteral("G1002")));
    QVERIFY(c.waitForStatusPolls(1));
    QCOMPARE(m_peer->requests().size(), 1);
    QCOMPARE(c.window().State().sweepCursor.Row(), 1);
}

void SpliceEndToEndTest::failedRowInsideTheIntakeShowsTheAnswerAfterTheBox() {
    ConsoleDriver& c = *m_console;
    MessageBoxWatcher boxes;
    m_peer->setResponder(nullptr);
    c.select(QStringLiteral("cmbSrc_0"), 1);
    c.select(QStringLiteral("cmbDes_0"), 2);
    c.select(QStringLiteral("cmbSrc_1"), 3);
    c.select(QStringLiteral("cmbDes_1"), 4);
    c.setText(QStringLiteral("txtOut_9"), QString());  // service 4's output line: row 1 fails
    c.click(QStringLiteral("cmbSplice"));
    QTRY_COMPARE(m_peer->requests().size(), 1);

    // While the row's box is open, the RX pane does not yet show the answer,
    // and a second answer arriving meanwhile is handled once, after it.
    QString rxWhileOpen;
    boxes.setWhileOpen([&] {
        rxWhileOpen = c.text(QStringLiteral("txtRx"));
        m_peer->send(OkAnswer("G1099"));
        QTest::qWait(100);
    });
    m_peer->send(OkAnswer("G1002"));
    QTRY_VERIFY(c.text(QStringLiteral("txtRx")).contains(QStringLiteral("G1099")));
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen()[0].text,
             QStringLiteral("Please enter the Output Line ID for the destination service"));
    QVERIFY(!rxWhileOpen.contains(QStringLiteral("G1002")));
    QCOMPARE(m_peer->requests().size(), 1);
    QCOMPARE(c.window().State().sweepCursor.Row(), 1);
}

QTEST_MAIN(SpliceEndToEndTest)
#include "splice_e2e_test.moc"
