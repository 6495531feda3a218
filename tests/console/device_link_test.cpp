#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include "console_driver.h"
#include "loopback_peer.h"
#include "message_box_watcher.h"

using kyr::test::ConsoleDriver;
using kyr::test::LoopbackPeer;
using kyr::test::MessageBoxWatcher;

namespace {

// A loopback port on which nothing listens.
quint16 RefusedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

const QString kStat = QStringLiteral("lblStat");
const QString kPromptStart =
    QStringLiteral("Record this error and give it to engineering:  Description= ");

}  // namespace

class DeviceLinkTest : public QObject {
    Q_OBJECT
  private slots:
    void connectShowsConnectedWithTheButtonsSwapped();
    void portTextIsReadByTheNumericRule();
    void peerClosingShowsForOnePollThenClosed();
    void closeButtonClosesAtOnceAndTheFlagFollowsAtThePoll();
    void refusedPortShowsTheTcpErrorBox();
    void unusablePortTextsReportAnErrorAndTheConsoleLivesOn_data();
    void unusablePortTextsReportAnErrorAndTheConsoleLivesOn();
};

void DeviceLinkTest::connectShowsConnectedWithTheButtonsSwapped() {
    LoopbackPeer peer;
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    QVERIFY(console.connectTo(peer.port()));
    QVERIFY(console.window().State().connected);
    QVERIFY(!console.find<QPushButton>(QStringLiteral("cmdConnect"))->isEnabled());
    QVERIFY(console.find<QPushButton>(QStringLiteral("cmdClose"))->isEnabled());
    QTRY_VERIFY(peer.hasClient());
}

void DeviceLinkTest::portTextIsReadByTheNumericRule() {
    LoopbackPeer peer;
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    console.setText(QStringLiteral("txtPort"), QStringLiteral(" %1abc ").arg(peer.port()));
    console.click(QStringLiteral("cmdConnect"));
    QTRY_COMPARE_WITH_TIMEOUT(console.text(kStat), QStringLiteral("Connected"), 5000);
}

void DeviceLinkTest::peerClosingShowsForOnePollThenClosed() {
    LoopbackPeer peer;
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    MessageBoxWatcher boxes;
    QVERIFY(console.connectTo(peer.port()));
    QTRY_VERIFY(peer.hasClient());
    QStringList shown;
    peer.closeClient();
    // Each poll sets the label; record the sequence of texts it goes through.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QString now = console.text(kStat);
            if (shown.isEmpty() || shown.last() != now) {
                shown.append(now);
            }
            return now == QStringLiteral("Closed");
        }(),
        5000);
    QCOMPARE(shown, (QStringList{QStringLiteral("Connected"),
                                 QStringLiteral("Peer is closing the connection"),
                                 QStringLiteral("Closed")}));
    QVERIFY(!console.window().State().connected);
    QVERIFY(console.find<QPushButton>(QStringLiteral("cmdConnect"))->isEnabled());
    QVERIFY(!console.find<QPushButton>(QStringLiteral("cmdClose"))->isEnabled());
    QVERIFY(boxes.seen().isEmpty());  // the device hanging up is no socket failure
}

void DeviceLinkTest::closeButtonClosesAtOnceAndTheFlagFollowsAtThePoll() {
    LoopbackPeer peer;
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    QVERIFY(console.connectTo(peer.port()));
    console.click(QStringLiteral("cmdClose"));
    QVERIFY(console.window().State().connected);  // only the next poll clears it
    QTRY_COMPARE_WITH_TIMEOUT(console.text(kStat), QStringLiteral("Closed"), 3000);
    QVERIFY(!console.window().State().connected);
    QVERIFY(console.find<QPushButton>(QStringLiteral("cmdConnect"))->isEnabled());
}

void DeviceLinkTest::refusedPortShowsTheTcpErrorBox() {
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    MessageBoxWatcher boxes;
    QStringList shown;
    console.setText(QStringLiteral("txtPort"), QString::number(RefusedPort()));
    console.click(QStringLiteral("cmdConnect"));
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.seen().isEmpty(), 5000);
    const auto box = boxes.seen().first();
    QCOMPARE(box.title, QStringLiteral("TCP ERROR"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(box.text.startsWith(kPromptStart), qPrintable(box.text));
    QVERIFY2(box.text.endsWith(QStringLiteral(".  Error Number= 10061")), qPrintable(box.text));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QString now = console.text(kStat);
            if (shown.isEmpty() || shown.last() != now) {
                shown.append(now);
            }
            return now == QStringLiteral("Closed") && shown.contains(QStringLiteral("Error"));
        }(),
        5000);
    QCOMPARE(boxes.seen().size(), 1);
}

void DeviceLinkTest::unusablePortTextsReportAnErrorAndTheConsoleLivesOn_data() {
    QTest::addColumn<QString>("portText");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("above 65535") << QStringLiteral("70000");
    QTest::newRow("negative") << QStringLiteral("-1");
    QTest::newRow("beyond 32 bits") << QStringLiteral("99999999999");
    QTest::newRow("no number") << QStringLiteral("abc");
}

void DeviceLinkTest::unusablePortTextsReportAnErrorAndTheConsoleLivesOn() {
    QFETCH(QString, portText);
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    MessageBoxWatcher boxes;
    QStringList shown;
    console.setText(QStringLiteral("txtPort"), portText);
    console.click(QStringLiteral("cmdConnect"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QString now = console.text(kStat);
            if (shown.isEmpty() || shown.last() != now) {
                shown.append(now);
            }
            return shown.contains(QStringLiteral("Error")) && now == QStringLiteral("Closed");
        }(),
        5000);
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen().first().title, QStringLiteral("TCP ERROR"));
    QVERIFY(boxes.seen().first().text.startsWith(kPromptStart));
    QVERIFY(console.find<QPushButton>(QStringLiteral("cmdConnect"))->isEnabled());
}

QTEST_MAIN(DeviceLinkTest)
#include "device_link_test.moc"
