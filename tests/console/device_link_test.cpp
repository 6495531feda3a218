#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "console/device_socket.h"
#include "console_driver.h"
#include "loopback_peer.h"
#include "message_box_watcher.h"
#include "refused_port.h"

using kyr::test::ConsoleDriver;
using kyr::test::LoopbackPeer;
using kyr::test::MessageBoxWatcher;
using kyr::test::RefusedPort;

namespace {

// A loopback port whose SYNs are dropped, as a switched-off device's are, with
// no privileges: a listening socket with a backlog of 0 whose one queue place
// is taken by a connection nobody accepts. The kernel drops further SYNs while
// the accept queue is full.
class SilentPort {
  public:
    SilentPort() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        if (::bind(m_listener, raw, size) != 0 || ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, raw, &size) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(m_filler, raw, size) != 0) {
            m_port = 0;
            return;
        }
        // Is a further connection left unanswered here? Then the console's is too.
        m_probe = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(m_probe, raw, size);
        pollfd done{m_probe, POLLOUT, 0};
        m_drops = ::poll(&done, 1, 300) == 0;
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    ~SilentPort() {
        for (int fd : {m_probe, m_filler, m_listener}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    quint16 port() const { return m_port; }
    bool dropsSyns() const { return m_port != 0 && m_drops; }

  private:
    int m_listener = -1;
    int m_filler = -1;
    int m_probe = -1;
    quint16 m_port = 0;
    bool m_drops = false;
};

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
    void anUnansweredConnectEndsTimedOut();
    void connectPressedDuringAnAttemptStartsOver();
    void anAttemptWaitsTwentySecondsByDefault();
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
    QTRY_VERIFY_WITH_TIMEOUT(console.noteStatus(shown) == QStringLiteral("Closed"), 5000);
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
    QTRY_VERIFY_WITH_TIMEOUT(console.noteStatus(shown) == QStringLiteral("Closed") &&
                                 shown.contains(QStringLiteral("Error")),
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
    QTRY_VERIFY_WITH_TIMEOUT(console.noteStatus(shown) == QStringLiteral("Closed") &&
                                 shown.contains(QStringLiteral("Error")),
                             5000);
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen().first().title, QStringLiteral("TCP ERROR"));
    QVERIFY(boxes.seen().first().text.startsWith(kPromptStart));
    QVERIFY(console.find<QPushButton>(QStringLiteral("cmdConnect"))->isEnabled());
}

void DeviceLinkTest::anUnansweredConnectEndsTimedOut() {
    SilentPort silent;
    if (!silent.dropsSyns()) {
        QSKIP("this system answers SYNs even with a full accept queue");
    }
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    console.find<kyr::DeviceSocket>(QStringLiteral("ws"))
        ->SetConnectTimeout(std::chrono::milliseconds(1500));
    MessageBoxWatcher boxes;
    QStringList shown;
    console.setText(QStringLiteral("txtPort"), QString::number(silent.port()));
    console.click(QStringLiteral("cmdConnect"));
    QTRY_VERIFY_WITH_TIMEOUT(console.noteStatus(shown) == QStringLiteral("Closed") &&
                                 shown.contains(QStringLiteral("Error")),
                             10000);
    // From the first poll after the click: connecting, then the error for one poll, then closed.
    shown = shown.mid(shown.indexOf(QStringLiteral("Connecting")));
    QCOMPARE(shown, (QStringList{QStringLiteral("Connecting"), QStringLiteral("Error"),
                                 QStringLiteral("Closed")}));
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(boxes.seen().first().title, QStringLiteral("TCP ERROR"));
    QCOMPARE(boxes.seen().first().icon, QMessageBox::Critical);
    QCOMPARE(boxes.seen().first().text,
             kPromptStart + QStringLiteral("Connection timed out.  Error Number= 10060"));
    QVERIFY(console.find<QPushButton>(QStringLiteral("cmdConnect"))->isEnabled());
}

void DeviceLinkTest::connectPressedDuringAnAttemptStartsOver() {
    SilentPort silent;
    if (!silent.dropsSyns()) {
        QSKIP("this system answers SYNs even with a full accept queue");
    }
    LoopbackPeer peer;
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    auto* socket = console.find<kyr::DeviceSocket>(QStringLiteral("ws"));
    socket->SetConnectTimeout(std::chrono::milliseconds(1000));
    MessageBoxWatcher boxes;
    console.setText(QStringLiteral("txtPort"), QString::number(silent.port()));
    console.click(QStringLiteral("cmdConnect"));
    QTRY_COMPARE_WITH_TIMEOUT(console.text(kStat), QStringLiteral("Connecting"), 5000);
    // Pressed again, now for a device that answers: only this attempt counts.
    console.setText(QStringLiteral("txtPort"), QString::number(peer.port()));
    console.click(QStringLiteral("cmdConnect"));
    QTRY_COMPARE_WITH_TIMEOUT(console.text(kStat), QStringLiteral("Connected"), 5000);
    QTRY_VERIFY(peer.hasClient());
    // Past the first attempt's deadline, with room to spare: no box, still connected.
    QTest::qWait(3000);
    QVERIFY(boxes.seen().isEmpty());
    QCOMPARE(console.text(kStat), QStringLiteral("Connected"));

    // Pressed again during an unanswered attempt: one box at the end, not two.
    console.setText(QStringLiteral("txtPort"), QString::number(silent.port()));
    console.click(QStringLiteral("cmdClose"));
    QTRY_VERIFY(console.find<QPushButton>(QStringLiteral("cmdConnect"))->isEnabled());
    console.click(QStringLiteral("cmdConnect"));
    QTRY_COMPARE_WITH_TIMEOUT(console.text(kStat), QStringLiteral("Connecting"), 5000);
    console.click(QStringLiteral("cmdConnect"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.seen().size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(console.text(kStat), QStringLiteral("Closed"), 5000);
    QTest::qWait(1500);
    QCOMPARE(boxes.seen().size(), 1);
}

void DeviceLinkTest::anAttemptWaitsTwentySecondsByDefault() {
    QCOMPARE(kyr::DeviceSocket().ConnectTimeout(), std::chrono::milliseconds(20000));
    ConsoleDriver console(kyr::test::TemporarySettingsPath());
    QCOMPARE(console.find<kyr::DeviceSocket>(QStringLiteral("ws"))->ConnectTimeout(),
             std::chrono::milliseconds(20000));
}

QTEST_MAIN(DeviceLinkTest)
#include "device_link_test.moc"
