#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "console_driver.h"
#include "kyr_run_process.h"
#include "sim_process.h"

using kyr::sim::test::kPatience;
using kyr::sim::test::SimProcess;
using kyr::test::ConsoleDriver;

namespace {

struct Received {
    QString peer;
    QString text;
};

// Every request the simulator took in, in order, from its exchange log.
QList<Received> ReceivedRequests(const QString& logFile) {
    QFile file(logFile);
    QList<Received> requests;
    if (!file.open(QIODevice::ReadOnly)) {
        return requests;
    }
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        if (line.value(QStringLiteral("direction")).toString() == QStringLiteral("rx")) {
            requests.push_back({line.value(QStringLiteral("peer")).toString(),
                                line.value(QStringLiteral("text")).toString()});
        }
    }
    return requests;
}

// One client's requests with what may differ between two sessions written
// over: the time stamp, the session values, and the Content-Length that
// follows their lengths (checked against its own body first).
QStringList Comparable(const QList<Received>& requests, const QString& peer) {
    static const QRegularExpression time(QStringLiteral(" time=\"[^\"]*\""));
    static const QRegularExpression sid(QStringLiteral(" sid=\"[^\"]*\""));
    static const QRegularExpression ids(QStringLiteral("<(manager|farmer) id=\"[^\"]*\""));
    static const QRegularExpression length(QStringLiteral("\r\nContent-Length: (\\d+)\r\n"));
    QStringList texts;
    for (const Received& r : requests) {
        if (r.peer != peer) {
            continue;
        }
        const QByteArray body = r.text.section(QStringLiteral("\r\n\r\n"), 1).toUtf8();
        const auto declared = length.match(r.text);
        // The log masks a login's password as "***", so that body's length
        // is not the one sent; the others must match.
        const bool masked = body.contains("password=\"***\"");
        if (!declared.hasMatch() || (!masked && declared.captured(1).toInt() != body.size())) {
            texts << QStringLiteral("bad Content-Length: ") + r.text;
            continue;
        }
        QString text = r.text;
        text.replace(time, QStringLiteral(" time=\"T\""));
        text.replace(sid, QStringLiteral(" sid=\"S\""));
        text.replace(ids, QStringLiteral("<\\1 id=\"M\""));
        text.replace(length, QStringLiteral("\r\nContent-Length: N\r\n"));
        texts << text;
    }
    return texts;
}

// Where two request texts part, for the failure message.
QString Difference(int index, const QString& console, const QString& kyr) {
    qsizetype at = 0;
    while (at < console.size() && at < kyr.size() && console[at] == kyr[at]) {
        ++at;
    }
    return QStringLiteral("request %1 differs at %2:\nconsole: %3\nkyr run: %4")
        .arg(index)
        .arg(at)
        .arg(console.mid(std::max<qsizetype>(0, at - 60), 160),
             kyr.mid(std::max<qsizetype>(0, at - 60), 160));
}

// True once the log holds `count` requests; the event loop keeps running meanwhile.
bool WaitForRequests(const QString& logFile, int count) {
    QDeadlineTimer deadline(kPatience);
    while (ReceivedRequests(logFile).size() < count && !deadline.hasExpired()) {
        QTest::qWait(10);
    }
    return ReceivedRequests(logFile).size() == count;
}

}  // namespace

class KyrRunConsoleTest : public QObject {
    Q_OBJECT
  private slots:
    void theSameRequestsAsTheConsole();
};

void KyrRunConsoleTest::theSameRequestsAsTheConsole() {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("exchanges.jsonl"));
    SimProcess sim;
    QVERIFY(sim.start({QStringLiteral("--log"), log}));
    const auto ini = kyr::test::SettingsFileWith(kyr::test::EightServicesIni().toStdString());

    // The console, through its controls: firmware "V 3.3 Build 2", three rows.
    {
        ConsoleDriver c(ini);
        c.select(QStringLiteral("cmbFirmware"), 2);
        QVERIFY(c.connectTo(sim.port()));
        const auto sent = [&](int n) { return WaitForRequests(log, n); };
        c.click(QStringLiteral("cmdLogIn"));
        QTRY_VERIFY_WITH_TIMEOUT(!c.window().State().session.sessionId.empty(), kPatience);
        for (int r = 0; r < 3; ++r) {
            c.select(QStringLiteral("cmbSrc_%1").arg(r), r + 1);
            c.select(QStringLiteral("cmbDes_%1").arg(r), 8 - r);
        }
        // Each sweep runs to its end before the next button (the third answer
        // moves the cursor from row index 2 to 3): an answer still on its way
        // would continue the sweep the next click started.
        const auto swept = [&] { return c.window().State().sweepCursor.Row() == 3; };
        c.click(QStringLiteral("cmbSplice"));
        QVERIFY(sent(4));
        QVERIFY(QTest::qWaitFor(swept, kPatience));
        c.click(QStringLiteral("cmdHome"));
        QVERIFY(sent(7));
        QVERIFY(QTest::qWaitFor(swept, kPatience));
        for (int i = 0; i < 4; ++i) {
            c.click(QStringLiteral("Command1_%1").arg(i));
            QVERIFY(sent(8 + i));
        }
        c.click(QStringLiteral("cmdLogOut"));
        QVERIFY(sent(12));
    }

    // kyr run, the same steps with the same settings and firmware.
    kyr::test::PlanFolder folder;
    const QString plan = folder.write(QStringLiteral("same.plan"),
                                      "login\n"
                                      "splice all-in 1>8 2>7 3>6\n"
                                      "splice all-out 1>8 2>7 3>6\n"
                                      "mux 1\nmux 2\nmux 3\nmux 4\n"
                                      "logout\n");
    const auto run =
        kyr::test::RunKyr({QStringLiteral("run"), plan, QStringLiteral("--to"),
                           QStringLiteral("127.0.0.1:%1").arg(sim.port()),
                           QStringLiteral("--settings"), QString::fromStdString(ini.string()),
                           QStringLiteral("--firmware"), QStringLiteral("V 3.3 Build 2")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(WaitForRequests(log, 24));

    const QList<Received> all = ReceivedRequests(log);
    const QString consolePeer = all.front().peer;
    const QString kyrPeer = all.back().peer;
    QVERIFY(consolePeer != kyrPeer);
    const QStringList console = Comparable(all, consolePeer);
    const QStringList kyr = Comparable(all, kyrPeer);
    QCOMPARE(console.size(), 12);
    for (int i = 0; i < console.size(); ++i) {
        QVERIFY2(kyr.value(i) == console[i], qPrintable(Difference(i, console[i], kyr.value(i))));
    }
    // The dialect of the chosen firmware is what both sent.
    QVERIFY(console[1].contains(QStringLiteral("protocol-version=\"2.3\"")));
    QVERIFY(console[1].contains(QStringLiteral("<prog-groom description=\"1/5_1\"")));
    QVERIFY(sim.isHealthy());
}

QTEST_MAIN(KyrRunConsoleTest)
#include "kyr_run_console_test.moc"
