#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include "console_driver.h"
#include "device_answers.h"
#include "expected_requests.h"
#include "loopback_peer.h"
#include "message_box_watcher.h"

using kyr::test::ConsoleDriver;
using kyr::test::LoopbackPeer;
using kyr::test::MessageBoxWatcher;

namespace {

const QRegularExpression kStamp(
    QStringLiteral("^(Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|"
                   "Dec) [0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] EDT [0-9]{4}$"));

QByteArray Framed(const std::string& body, quint16 port) {
    return QByteArray::fromStdString(
        kyr::test::FramedRequest(body, "127.0.0.1:" + std::to_string(port)));
}

std::string LoginBody(const QByteArray& time, const std::string& password,
                      const std::string& user = "Admin") {
    return kyr::test::LoginBody({.user = user, .password = password, .time = time.toStdString()});
}

std::string LogoutBody(const QByteArray& time, const std::string& sid) {
    return kyr::test::LogoutBody({.sid = sid, .time = time.toStdString()});
}

QByteArray TimeOf(const QByteArray& request) {
    const QByteArray time = kyr::test::AttributeValue(request, "time");
    return kStamp.match(QString::fromLatin1(time)).hasMatch() ? time : QByteArray("<bad stamp>");
}

}  // namespace

class RequestsEndToEndTest : public QObject {
    Q_OBJECT
  private slots:
    void loginSendsTheRealPasswordAndShowsItMasked();
    void loginAnswerSetsTheSessionAndLogoutCarriesIt();
    void textsGoOutAsUtf8AndAreCountedInBytes();
    void notConnectedLoginIsShownAndCountedButNotSent();
    void bigAndControlFilledAnswersAreShown();
};

void RequestsEndToEndTest::loginSendsTheRealPasswordAndShowsItMasked() {
    LoopbackPeer peer;
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    QVERIFY(console.connectTo(peer.port()));
    console.setText(QStringLiteral("txtUser"), QStringLiteral("  Admin "));
    console.setText(QStringLiteral("txtPass"), QStringLiteral(" se&cret pw "));
    console.click(QStringLiteral("cmdLogIn"));
    QTRY_COMPARE(peer.requests().size(), 1);

    const QByteArray sent = peer.requests().first();
    const QByteArray time = TimeOf(sent);
    QCOMPARE(sent, Framed(LoginBody(time, "se&amp;cret pw"), peer.port()));

    const QByteArray masked = Framed(LoginBody(time, "**************"), peer.port());
    QCOMPARE(console.text(QStringLiteral("txtTx")).toUtf8(), masked);
    QCOMPARE(console.text(QStringLiteral("lblTXBytes")), QString::number(sent.size()));
    console.click(QStringLiteral("cmdTxCopy"));
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), masked);
}

void RequestsEndToEndTest::loginAnswerSetsTheSessionAndLogoutCarriesIt() {
    LoopbackPeer peer;
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    QVERIFY(console.connectTo(peer.port()));
    console.click(QStringLiteral("cmdLogOut"));  // before any login answer: sid=""
    QTRY_COMPARE(peer.requests().size(), 1);
    QCOMPARE(peer.requests()[0], Framed(LogoutBody(TimeOf(peer.requests()[0]), ""), peer.port()));

    console.click(QStringLiteral("cmdLogIn"));
    QTRY_COMPARE(peer.requests().size(), 2);
    const QByteArray answer =
        kyr::test::OkAnswer("G1000", "<session sid=\"S-77\" manager-id=\"M-3\" />");
    peer.send(answer);
    QTRY_COMPARE(console.window().State().session.sessionId, std::string("S-77"));
    QCOMPARE(console.window().State().session.managerId, std::string("M-3"));
    QCOMPARE(console.window().State().session.farmerId, std::string("M-3"));
    QCOMPARE(console.text(QStringLiteral("txtRx")).toUtf8(), answer);
    QCOMPARE(console.text(QStringLiteral("lblRXBytes")), QString::number(answer.size()));

    console.click(QStringLiteral("cmdLogOut"));
    QTRY_COMPARE(peer.requests().size(), 3);
    QCOMPARE(peer.requests()[2],
             Framed(LogoutBody(TimeOf(peer.requests()[2]), "S-77"), peer.port()));
    // A logout changes no stored value.
    QCOMPARE(console.window().State().session.sessionId, std::string("S-77"));
}

void RequestsEndToEndTest::textsGoOutAsUtf8AndAreCountedInBytes() {
    LoopbackPeer peer;
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    QVERIFY(console.connectTo(peer.port()));
    console.setText(QStringLiteral("txtUser"), QStringLiteral("Zo\u00EB \u00C5sa"));
    console.setText(QStringLiteral("txtPass"), QStringLiteral("\u20AC"));
    console.click(QStringLiteral("cmdLogIn"));
    QTRY_COMPARE(peer.requests().size(), 1);
    const QByteArray sent = peer.requests().first();
    // "ë" and "Å" are two bytes each, "€" three: Content-Length and the count are bytes.
    QCOMPARE(sent,
             Framed(LoginBody(TimeOf(sent), "\xE2\x82\xAC", "Zo\xC3\xAB \xC3\x85sa"), peer.port()));
    QCOMPARE(console.text(QStringLiteral("lblTXBytes")), QString::number(sent.size()));
    QCOMPARE(console.text(QStringLiteral("txtTx")).toUtf8(),
             Framed(LoginBody(TimeOf(sent), "***", "Zo\xC3\xAB \xC3\x85sa"), peer.port()));
}

void RequestsEndToEndTest::notConnectedLoginIsShownAndCountedButNotSent() {
    LoopbackPeer peer;
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    MessageBoxWatcher boxes;
    console.setText(QStringLiteral("txtPort"), QString::number(peer.port()));
    console.click(QStringLiteral("cmdLogIn"));
    const QString shown = console.text(QStringLiteral("txtTx"));
    QVERIFY(shown.startsWith(QStringLiteral("POST /xmlrq HTTP/1.1\r\n")));
    QCOMPARE(console.text(QStringLiteral("lblTXBytes")), QString::number(shown.toUtf8().size()));
    QVERIFY(console.waitForStatusPolls(1));
    QVERIFY(!peer.hasClient());
    QVERIFY(peer.received().isEmpty());
    QVERIFY(boxes.seen().isEmpty());
}

void RequestsEndToEndTest::bigAndControlFilledAnswersAreShown() {
    LoopbackPeer peer;
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    QVERIFY(console.connectTo(peer.port()));
    QTRY_VERIFY(peer.hasClient());
    auto* pane = console.find<QPlainTextEdit>(QStringLiteral("txtRx"));

    QByteArray controls("<response id=\"G1099\">");
    for (int c = 0; c < 32; ++c) {
        controls.append(static_cast<char>(c));
    }
    controls.append("\xff\xfe tail");
    peer.send(controls);
    QTRY_COMPARE(console.text(QStringLiteral("lblRXBytes")), QString::number(controls.size()));
    // Nothing cuts the pane at the NUL: the tail after every control byte is shown.
    QVERIFY(pane->toPlainText().endsWith(QStringLiteral("tail")));
    // NUL as its control picture, kept for Copy; drawn as \x00 where no face has the picture.
    QVERIFY(console.text(QStringLiteral("txtRx")).contains(QChar(0x2400)));
    QVERIFY(pane->toPlainText().contains(QChar(0x2400)) ||
            pane->toPlainText().contains(QStringLiteral("\\x00")));

    const QByteArray big =
        QByteArray("<response id=\"G1099\">") + QByteArray(10 << 20, 'x') + "</response>";
    QElapsedTimer clock;
    clock.start();
    peer.send(big);
    // The 10 MB may arrive in several pieces; the last piece is what the pane shows.
    QTRY_VERIFY_WITH_TIMEOUT(pane->toPlainText().endsWith(QStringLiteral("x</response>")), 20000);
    qInfo("10 MB answer received and shown in %lld ms", static_cast<long long>(clock.elapsed()));
}

QTEST_MAIN(RequestsEndToEndTest)
#include "requests_e2e_test.moc"
