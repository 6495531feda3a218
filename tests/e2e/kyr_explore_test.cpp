#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "explore/device_model.h"
#include "explore/raw_bodies.h"
#include "kyr_process.h"
#include "sim_process.h"

using kyr::cli::test::runKyr;
using kyr::sim::test::SimProcess;

namespace {

// The operations of a finding's plan: its lines that are neither comments
// nor expectations ("close" and "connect" are one reconnect).
int Operations(const QString& planPath) {
    QFile file(planPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    int n = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#') && !line.startsWith("expect ") &&
            line != "connect") {
            ++n;
        }
    }
    return n;
}

// The arguments of the finding's "# Replay: kyr run ..." line, with the
// device's address swapped for `to`.
QStringList ReplayArguments(const QString& planPath, const QString& to) {
    QFile file(planPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("# Replay: kyr run ")) {
            QStringList args = QString::fromUtf8(line.mid(14)).split(QLatin1Char(' '));
            const auto at = args.indexOf(QStringLiteral("--to"));
            if (at >= 0 && at + 1 < args.size()) {
                args[at + 1] = to;
            }
            return args;
        }
    }
    return {};
}

}  // namespace

class KyrExploreTest : public QObject {
    Q_OBJECT

  private slots:
    void eachFirmwareFaultIsFoundShrunkAndReplayed_data();
    void eachFirmwareFaultIsFoundShrunkAndReplayed();
    void aCorrectDeviceGivesNoMismatch();
    void everyRawBodyIsAnsweredAsTheModelSays_data();
    void everyRawBodyIsAnsweredAsTheModelSays();
    void theModelAloneSaysWhatAPlanMustGet();
    void theModelReadsTheServicesAPlanRanWith();
    void badUseIsRefused();

  private:
    QTemporaryDir m_dir;
};

void KyrExploreTest::eachFirmwareFaultIsFoundShrunkAndReplayed_data() {
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("shows");
    QTest::newRow("session-forgotten")
        << QStringList{QStringLiteral("--forget-session-after"), QStringLiteral("3")}
        << QStringLiteral("the model expected 'expect status ok'");
    QTest::newRow("mux-echoes-previous-id")
        << QStringList{QStringLiteral("--mux-echoes-previous-id")}
        << QStringLiteral("the model expected 'expect id G1099'");
    QTest::newRow("logout-kept-during-sweep")
        << QStringList{QStringLiteral("--logout-kept-during-sweep")}
        << QStringLiteral("the model expected 'expect status error'");
    // Found by what the groom answer tells of the splice on its own output:
    // the redundant input the request asked for is not there.
    QTest::newRow("redundancy-wrong-output")
        << QStringList{QStringLiteral("--redundancy-wrong-output")}
        << QStringLiteral("the model expected 'expect xpath /response/splice/redundancy/");
    // Found through requests written in pieces; the answer that never comes
    // is the mismatch.
    QTest::newRow("answer-lost-after-pieces")
        << QStringList{QStringLiteral("--lose-answer-after-pieces"), QStringLiteral("1")}
        << QStringLiteral("the device gave: no answer within 300 ms");
}

// With a fixed seed the fault is found, the finding shrunk to a short plan,
// and that plan fails on the faulty simulator and passes on a correct one.
void KyrExploreTest::eachFirmwareFaultIsFoundShrunkAndReplayed() {
    QFETCH(QStringList, flags);
    QFETCH(QString, shows);
    SimProcess faulty;
    QVERIFY(faulty.start(flags));
    const QString plan =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".plan"));
    const QString to = QStringLiteral("127.0.0.1:%1").arg(faulty.port());
    const auto found = runKyr(
        {QStringLiteral("explore"), QStringLiteral("--to"), to, QStringLiteral("--seed"),
         QStringLiteral("1"), QStringLiteral("--runs"), QStringLiteral("5000"),
         QStringLiteral("--timeout"), QStringLiteral("300"), QStringLiteral("--out-plan"), plan});
    QCOMPARE(found.exitCode, 1);
    QVERIFY2(found.out.startsWith(QStringLiteral("seed 1\n")), qPrintable(found.out));
    QVERIFY2(found.out.contains(shows), qPrintable(found.out));
    const int operations = Operations(plan);
    QVERIFY2(operations >= 1 && operations <= 10, qPrintable(QString::number(operations)));
    QVERIFY(QFile::exists(
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".jsonl"))));

    // Replayed as the plan's own comment says, with its firmware and services.
    const QStringList replay = ReplayArguments(plan, to);
    QVERIFY2(replay.contains(QStringLiteral("--settings")), qPrintable(replay.join(u' ')));
    const auto onFaulty = runKyr(replay);
    QVERIFY2(onFaulty.exitCode == 1,
             qPrintable(replay.join(u' ') + u'\n' + onFaulty.out + onFaulty.err));
    SimProcess correct;
    QVERIFY(correct.start());
    const auto onCorrect =
        runKyr(ReplayArguments(plan, QStringLiteral("127.0.0.1:%1").arg(correct.port())));
    QVERIFY2(onCorrect.exitCode == 0, qPrintable(onCorrect.out + onCorrect.err));
    QVERIFY(faulty.isHealthy());
}

// A short exploration: the simulator's lines go to a pipe this test reads
// only at its end (ten minutes against a correct simulator are in
// docs/explore.md).
void KyrExploreTest::aCorrectDeviceGivesNoMismatch() {
    SimProcess sim;
    QVERIFY(sim.start());
    const QString junit = m_dir.filePath(QStringLiteral("explore.xml"));
    const auto r = runKyr({QStringLiteral("explore"), QStringLiteral("--to"),
                           QStringLiteral("127.0.0.1:%1").arg(sim.port()), QStringLiteral("--seed"),
                           QStringLiteral("2"), QStringLiteral("--runs"), QStringLiteral("80"),
                           QStringLiteral("--junit"), junit});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY(r.out.endsWith(QStringLiteral("80 runs, no mismatch\n")));
    QFile report(junit);
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QByteArray xml = report.readAll();
    QVERIFY(xml.contains("tests=\"80\" failures=\"0\""));
    QVERIFY(xml.contains("<property name=\"seed\" value=\"2\"/>"));
}

void KyrExploreTest::everyRawBodyIsAnsweredAsTheModelSays_data() {
    QTest::addColumn<QString>("password");
    QTest::newRow("empty password") << QString();
    QTest::newRow("a password") << QStringLiteral("pw 1");
}

// Every raw body the explorer can send, each followed by what the model
// expects of its answer, run as one plan against a correct simulator: the
// two agree on all of them, the login with an empty password included
// (accepted only when the password is empty).
void KyrExploreTest::everyRawBodyIsAnsweredAsTheModelSays() {
    QFETCH(QString, password);
    SimProcess sim;
    QVERIFY(sim.start({}, password));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    kyr::explore::ModelInputs inputs;
    inputs.passwordEmpty = password.isEmpty();
    kyr::explore::DeviceModel model(inputs);
    std::string plan = "login\n";
    model.Apply(kyr::explore::Operation{});  // the login above
    for (int which = 0; which < kyr::explore::kRawBodies; ++which) {
        kyr::explore::Operation send;
        send.kind = kyr::explore::Operation::Kind::Send;
        send.number = which;
        for (const std::string& line : kyr::explore::CheckedPlanLines(send, model)) {
            plan += line + '\n';
        }
        model.Apply(send);
        QFile body(dir.filePath(QString::fromLatin1(kyr::explore::RawBodyName(which))));
        QVERIFY(body.open(QIODevice::WriteOnly));
        body.write(QByteArray::fromStdString(
            kyr::explore::RawBodyText(which, "Admin", password.toStdString())));
    }
    QFile planFile(dir.filePath(QStringLiteral("raw.plan")));
    QVERIFY(planFile.open(QIODevice::WriteOnly));
    planFile.write(QByteArray::fromStdString(plan));
    planFile.close();
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KYR_PASSWORD"), password);
    const auto r = runKyr({QStringLiteral("run"), planFile.fileName(), QStringLiteral("--to"),
                           QStringLiteral("127.0.0.1:%1").arg(sim.port())},
                          environment);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QStringLiteral("send not-xml.xml: ok")), qPrintable(r.out));
    QVERIFY(sim.isHealthy());
}

// The model alone, over a plan with a raw body it knows (a refused login,
// whose answer leaves the console with no session) and one it does not.
void KyrExploreTest::theModelAloneSaysWhatAPlanMustGet() {
    const QString plan = m_dir.filePath(QStringLiteral("model.plan"));
    QFile file(plan);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "mux 1\nlogin\nsplice all-in 1>2\nsend found-login-wrong-password.xml\nlogout\n"
        "send body.xml\nmux 2\n");
    file.close();
    const auto r = runKyr({QStringLiteral("explore"), QStringLiteral("--model-only"), plan});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QStringLiteral(
                        "line 1: mux 1: id G1099, status error\n"
                        "line 2: login: id G1000, status ok, a session sid=\n"
                        "line 3: splice all-in 1>2: id G1002, status ok, "
                        "/response/splice/@gige-output-line = \"1/2o\", "
                        "/response/splice/@gige-output-mux = \"0008\", "
                        "/response/splice/@output-program = \"1\", "
                        "/response/splice/primary/@gige-input-line = \"1/2i\", "
                        "/response/splice/primary/@gige-input-mux = \"000C\", "
                        "/response/splice/primary/@input-program = \"102\", no <redundancy\n"
                        "line 4: send found-login-wrong-password.xml: id G1000, status error, "
                        "no session sid=\n"
                        "line 5: logout: id G1004, status error\n"
                        "line 6: send body.xml: any answer (not a body the explorer writes, so the "
                        "model does not know it)\n"
                        "line 7: mux 2: id G1099, status error\n"));
}

// A finding's plan is read with the services it ran with (its .ini).
void KyrExploreTest::theModelReadsTheServicesAPlanRanWith() {
    const QString plan = m_dir.filePath(QStringLiteral("services.plan"));
    const QString settings = m_dir.filePath(QStringLiteral("services.ini"));
    QFile planFile(plan);
    QVERIFY(planFile.open(QIODevice::WriteOnly));
    planFile.write("login\nsplice all-in 1>2\n");
    planFile.close();
    QFile settingsFile(settings);
    QVERIFY(settingsFile.open(QIODevice::WriteOnly));
    settingsFile.write(
        "[Service_1]\r\nMirror_Enable=1\r\nMirror_Input_Mux_ID=a&b\r\n"
        "[Service_2]\r\nOutput_Pgm_ID=77\r\n");
    settingsFile.close();
    const auto r = runKyr({QStringLiteral("explore"), QStringLiteral("--model-only"), plan,
                           QStringLiteral("--settings"), settings});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("/response/splice/@output-program = \"77\"")),
             qPrintable(r.out));
    QVERIFY2(
        r.out.contains(QStringLiteral("/response/splice/redundancy/@gige-input-mux = \"a&b\"")),
        qPrintable(r.out));
    QVERIFY(!r.out.contains(QStringLiteral("no <redundancy")));
}

void KyrExploreTest::badUseIsRefused() {
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{}, QStringLiteral("--to HOST:PORT is needed")},
        {{QStringLiteral("--to"), QStringLiteral("127.0.0.1:1"), QStringLiteral("--steps"),
          QStringLiteral("0")},
         QStringLiteral("--steps takes")},
        {{QStringLiteral("--to"), QStringLiteral("127.0.0.1:1"), QStringLiteral("--time"),
          QStringLiteral("soon")},
         QStringLiteral("--time takes a duration")},
        {{QStringLiteral("--to"), QStringLiteral("127.0.0.1:1"), QStringLiteral("--seed"),
          QStringLiteral("1")},
         QStringLiteral("127.0.0.1:1: ")},
        {{QStringLiteral("--to"), QStringLiteral("127.0.0.1:1"), QStringLiteral("--settings"),
          m_dir.filePath(QStringLiteral("no-such.ini"))},
         QStringLiteral("--settings: cannot read ")},
        {{QStringLiteral("--model-only"), m_dir.filePath(QStringLiteral("no-such.plan")),
          QStringLiteral("--settings"), m_dir.filePath(QStringLiteral("no-such.ini"))},
         QStringLiteral("--settings: cannot read ")},
    };
    for (const auto& c : cases) {
        const auto r = runKyr(QStringList{QStringLiteral("explore")} + c.arguments);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(c.message), qPrintable(r.err));
    }
}

QTEST_GUILESS_MAIN(KyrExploreTest)
#include "kyr_explore_test.moc"
