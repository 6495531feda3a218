// Control characters other than TAB, CR and LF cannot be carried by XML 1.0
// in any form. Typed into a box, they get a message naming the box; arriving
// in the device's session values, they get a message when a request would
// carry them. Either way nothing is sent.

#include <QCheckBox>
#include <QTest>

#include "console_driver.h"
#include "loopback_peer.h"
#include "message_box_watcher.h"
#include "sim_process.h"

using kyr::sim::test::kPatience;
using kyr::test::ConsoleDriver;
using kyr::test::LoopbackPeer;
using kyr::test::MessageBoxWatcher;

namespace {

QByteArray HttpAnswer(const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray LoginAnswer(const QByteArray& sid, const QByteArray& manager) {
    return HttpAnswer(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"G1000\" "
        "status=\"ok\">\r\n  <session sid=\"" +
        sid + "\" manager-id=\"" + manager + "\" />\r\n</response>\r\n");
}

void ConnectTo(ConsoleDriver& c, quint16 port) {
    c.setText(QStringLiteral("txtIP"), QStringLiteral("127.0.0.1"));
    c.setText(QStringLiteral("txtPort"), QString::number(port));
    QVERIFY(c.connectTo(port));
}

// A splice of service 1 onto itself.
void ClickSplice(ConsoleDriver& c) {
    c.select(QStringLiteral("cmbSrc_0"), 1);
    c.select(QStringLiteral("cmbDes_0"), 1);
    c.click(QStringLiteral("cmbSplice"));
}

const QString kSessionMessage = QStringLiteral(
    "The session values from the device hold a control character that cannot be sent; please "
    "log in again");

}  // namespace

class ControlCharactersTest : public QObject {
    Q_OBJECT

  private slots:
    void aTypedControlCharacterIsNamedAndNothingIsSent_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        const auto row = [](const char* box, const char* button, const char* boxName) {
            QTest::newRow(box) << QString::fromLatin1(box) << QString::fromLatin1(button)
                               << QStringLiteral("Please remove the control character from the %1")
                                      .arg(QString::fromLatin1(boxName));
        };
        row("txtUser", "cmdLogIn", "User Name");
        row("txtPass", "cmdLogIn", "Password");
        row("txtIn_0", "cmbSplice", "Input Line ID for the source service");
        row("txtIn_1", "cmbSplice", "Input Mux ID for the source service");
        row("txtIn_2", "cmbSplice", "Input Program ID for the source service");
        row("txtOut_0", "cmbSplice", "Output Line ID for the destination service");
        row("txtOut_1", "cmbSplice", "Output Mux ID for the destination service");
        row("txtOut_2", "cmbSplice", "Output Program ID for the destination service");
        row("txtMirrorIn_0", "cmbSplice", "Mirror Input Line ID for the source service");
        row("txtMirrorIn_1", "cmbSplice", "Mirror Input Mux ID for the source service");
        row("txtMirrorIn_2", "cmbSplice", "Mirror Input Program ID for the source service");
    }

    void aTypedControlCharacterIsNamedAndNothingIsSent() {
        QFETCH(QString, box);
        QFETCH(QString, button);
        QFETCH(QString, message);
        LoopbackPeer peer;
        ConsoleDriver c(kyr::test::TemporarySettingsPath());
        MessageBoxWatcher boxes;
        ConnectTo(c, peer.port());
        QTRY_VERIFY_WITH_TIMEOUT(peer.hasClient(), kPatience);
        c.find<QCheckBox>(QStringLiteral("chkMirror_0"))->setChecked(true);
        for (const QChar control : {QChar(0x01), QChar(0x1B), QChar(0x00)}) {
            boxes.clear();
            const QString before = c.text(box);
            c.setText(box, before.left(1) + control + before.mid(1));
            button == QStringLiteral("cmbSplice") ? ClickSplice(c) : c.click(button);
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen()[0].title, QStringLiteral("Error"));
            QCOMPARE(boxes.seen()[0].text, message);
            QCOMPARE(boxes.seen()[0].icon, QMessageBox::NoIcon);
            c.setText(box, before);
        }
        QVERIFY(c.text(QStringLiteral("txtTx")).isEmpty());
        // The same press with the box as it was goes out: only the control character stopped it.
        button == QStringLiteral("cmbSplice") ? ClickSplice(c) : c.click(button);
        QTRY_COMPARE_WITH_TIMEOUT(peer.requests().size(), 1, kPatience);
        QCOMPARE(boxes.seen().size(), 1);
    }

    void aControlCharacterInTheSessionValuesStopsTheRequestsThatCarryThem_data() {
        QTest::addColumn<QByteArray>("sid");
        QTest::addColumn<QByteArray>("manager");
        QTest::newRow("in the session id") << QByteArray(
                                                  "1-\x01"
                                                  "5315df76")
                                           << QByteArray("M-1");
        QTest::newRow("in the manager id") << QByteArray("1-5315df76")
                                           << QByteArray(
                                                  "M-\x1F"
                                                  "1");
    }

    void aControlCharacterInTheSessionValuesStopsTheRequestsThatCarryThem() {
        QFETCH(QByteArray, sid);
        QFETCH(QByteArray, manager);
        LoopbackPeer peer;
        ConsoleDriver c(kyr::test::TemporarySettingsPath());
        MessageBoxWatcher boxes;
        ConnectTo(c, peer.port());
        QTRY_VERIFY_WITH_TIMEOUT(peer.hasClient(), kPatience);
        c.click(QStringLiteral("cmdLogIn"));
        QTRY_COMPARE_WITH_TIMEOUT(peer.requests().size(), 1, kPatience);
        peer.send(LoginAnswer(sid, manager));
        QTRY_COMPARE_WITH_TIMEOUT(c.window().State().session.managerId, manager.toStdString(),
                                  kPatience);

        c.click(QStringLiteral("cmdLogOut"));
        ClickSplice(c);
        c.click(QStringLiteral("Command1_0"));
        QCOMPARE(boxes.seen().size(), 3);
        for (const auto& seen : boxes.seen()) {
            QCOMPARE(seen.title, QStringLiteral("Error"));
            QCOMPARE(seen.text, kSessionMessage);
        }
        // A login carries no session value and still goes out.
        c.click(QStringLiteral("cmdLogIn"));
        QTRY_COMPARE_WITH_TIMEOUT(peer.requests().size(), 2, kPatience);
        QCOMPARE(boxes.seen().size(), 3);
    }
};

QTEST_MAIN(ControlCharactersTest)
#include "control_characters_test.moc"
