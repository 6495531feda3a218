#include <QTest>
#include <memory>

#include "sim_steps.h"

using namespace kyr::sim::test;

namespace {

QStringList flags(const char* list) {
    return QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts);
}

Groom groomOn(const Session& session) {
    Groom groom;
    groom.session = session;
    return groom;
}

QByteArray idOf(const std::optional<HttpAnswer>& answer) {
    return answer ? QuotedValueAfter(answer->body, "response id=") : QByteArray("(none)");
}

QByteArray outcomeOf(const std::optional<HttpAnswer>& answer) {
    if (!answer) {
        return "(none)";
    }
    const QByteArray reason = QuotedValueAfter(answer->body, "reason=");
    return statusOf(*answer) + (reason.isEmpty() ? QByteArray() : " " + reason);
}

}  // namespace

// The faults of the device's own logic: each flag shows its fault in the
// smallest exchange, and the same exchange without the flag is answered as
// the device must answer it.
class SimLogicFaultsTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        if (m_sim) {
            QVERIFY(m_sim->isHealthy());
        }
        m_sim.reset();
    }

    // login, groom, groom: the second groom's session is gone.
    void forgetSessionAfter_data() {
        QTest::addColumn<QStringList>("flagList");
        QTest::addColumn<QByteArray>("secondGroom");
        QTest::newRow("without the flag") << QStringList() << QByteArray("ok");
        QTest::newRow("--forget-session-after 1")
            << flags("--forget-session-after 1") << QByteArray("error unknown session");
    }

    void forgetSessionAfter() {
        QFETCH(QStringList, flagList);
        QFETCH(QByteArray, secondGroom);
        SimClient client;
        const Session session = loginTo(flagList, client);
        QVERIFY(!session.sid.isEmpty());
        QCOMPARE(outcomeOf(exchange(client, m_sim->port(), groomBody(groomOn(session)))),
                 QByteArray("ok"));
        QCOMPARE(outcomeOf(exchange(client, m_sim->port(), groomBody(groomOn(session)))),
                 secondGroom);
    }

    // login, mux update: the update's answer names the login.
    void staleMuxId_data() {
        QTest::addColumn<QStringList>("flagList");
        QTest::addColumn<QByteArray>("updateAnswerId");
        QTest::newRow("without the flag") << QStringList() << QByteArray("G1099");
        QTest::newRow("--mux-echoes-previous-id")
            << flags("--mux-echoes-previous-id") << QByteArray("G1000");
    }

    void staleMuxId() {
        QFETCH(QStringList, flagList);
        QFETCH(QByteArray, updateAnswerId);
        SimClient client;
        const Session session = loginTo(flagList, client);
        QVERIFY(!session.sid.isEmpty());
        const auto answer = exchange(client, m_sim->port(), updateBody(session, "active", true));
        QCOMPARE(outcomeOf(answer), QByteArray("ok"));
        QCOMPARE(idOf(answer), updateAnswerId);
    }

    // login, groom, logout, groom: the session outlives its logout.
    void logoutKeptInSweep_data() {
        QTest::addColumn<QStringList>("flagList");
        QTest::addColumn<QByteArray>("groomAfterLogout");
        QTest::newRow("without the flag") << QStringList() << QByteArray("error unknown session");
        QTest::newRow("--logout-kept-during-sweep")
            << flags("--logout-kept-during-sweep") << QByteArray("ok");
    }

    void logoutKeptInSweep() {
        QFETCH(QStringList, flagList);
        QFETCH(QByteArray, groomAfterLogout);
        SimClient client;
        const Session session = loginTo(flagList, client);
        QVERIFY(!session.sid.isEmpty());
        const auto port = m_sim->port();
        QCOMPARE(outcomeOf(exchange(client, port, groomBody(groomOn(session)))), QByteArray("ok"));
        QCOMPARE(outcomeOf(exchange(client, port, logoutBody(session.sid))), QByteArray("ok"));
        QCOMPARE(outcomeOf(exchange(client, port, groomBody(groomOn(session)))), groomAfterLogout);
    }

    // login, a groom onto output 1, a mirrored groom onto output 2: the
    // mirror lands on output 1. Both grooms are answered ok either way; the
    // second answer tells what output 2 got, and the simulator's lines say
    // where each input went.
    void redundancyWrongOutput_data() {
        QTest::addColumn<QStringList>("flagList");
        QTest::addColumn<bool>("answerHasRedundancy");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("without the flag")
            << QStringList() << true
            << QStringList{QStringLiteral("splice 1/2i/000C/102 -> 1/2o/0008/1"),
                           QStringLiteral("splice 1/2i/000C/102 -> 1/2o/0008/2 (redundant "
                                          "1/2i/000D/103)")};
        QTest::newRow("--redundancy-wrong-output")
            << flags("--redundancy-wrong-output") << false
            << QStringList{QStringLiteral("splice 1/2i/000C/102 -> 1/2o/0008/1"),
                           QStringLiteral("splice 1/2i/000C/102 -> 1/2o/0008/1 (redundant "
                                          "1/2i/000D/103) (--redundancy-wrong-output)"),
                           QStringLiteral("splice 1/2i/000C/102 -> 1/2o/0008/2")};
    }

    void redundancyWrongOutput() {
        QFETCH(QStringList, flagList);
        QFETCH(bool, answerHasRedundancy);
        QFETCH(QStringList, lines);
        SimClient client;
        const Session session = loginTo(flagList, client);
        QVERIFY(!session.sid.isEmpty());
        const auto port = m_sim->port();
        QCOMPARE(outcomeOf(exchange(client, port, groomBody(groomOn(session)))), QByteArray("ok"));
        Groom mirrored = groomOn(session);
        mirrored.output.program = "2";
        mirrored.mirror = ProgramIds{"1/2i", "000D", "103"};
        const auto answer = exchange(client, port, groomBody(mirrored));
        QCOMPARE(outcomeOf(answer), QByteArray("ok"));
        QVERIFY(answer->body.contains(
            "<splice gige-output-line=\"1/2o\" gige-output-mux=\"0008\" output-program=\"2\">"));
        QCOMPARE(answer->body.contains("    <redundancy gige-input-line=\"1/2i\" "
                                       "gige-input-mux=\"000D\" input-program=\"103\" />\r\n"),
                 answerHasRedundancy);
        for (const QString& line : lines) {
            QCOMPARE(m_sim->waitForLine(QStringLiteral("splice ")), line);
        }
    }

    // The wrong output is the one the same session spliced before: a
    // mirrored groom that is its session's first keeps its redundant input,
    // whatever other sessions spliced.
    void redundancyWrongOutputFollowsTheSession() {
        SimClient client;
        const Session first = loginTo(flags("--redundancy-wrong-output"), client);
        QVERIFY(!first.sid.isEmpty());
        const auto port = m_sim->port();
        QCOMPARE(outcomeOf(exchange(client, port, groomBody(groomOn(first)))), QByteArray("ok"));
        const Session second = login(client, port);
        QVERIFY(!second.sid.isEmpty());
        Groom mirrored = groomOn(second);
        mirrored.output.program = "2";
        mirrored.mirror = ProgramIds{"1/2i", "000D", "103"};
        const auto answer = exchange(client, port, groomBody(mirrored));
        QCOMPARE(outcomeOf(answer), QByteArray("ok"));
        QVERIFY(
            answer->body.contains("    <redundancy gige-input-line=\"1/2i\" "
                                  "gige-input-mux=\"000D\" input-program=\"103\" />\r\n"));
    }

    // A login written in 12 pieces, then a logout in one: with the fault the
    // login is carried out but its answer never comes, and the next answer
    // is the logout's.
    void loseAnswerAfterPieces_data() {
        QTest::addColumn<QStringList>("flagList");
        QTest::addColumn<QByteArray>("firstAnswerId");
        QTest::newRow("without the flag") << QStringList() << QByteArray("G1000");
        QTest::newRow("--lose-answer-after-pieces 2")
            << flags("--lose-answer-after-pieces 2") << QByteArray("G1004");
    }

    void loseAnswerAfterPieces() {
        QFETCH(QStringList, flagList);
        QFETCH(QByteArray, firstAnswerId);
        m_sim = std::make_unique<SimProcess>();
        QVERIFY(m_sim->start(flagList));
        SimClient client;
        QVERIFY(client.connectTo(m_sim->port()));
        const QByteArray login = frameRequest(loginBody("Admin", ""), m_sim->port());
        constexpr int kPieces = 12;
        const qsizetype size = (login.size() + kPieces - 1) / kPieces;
        for (qsizetype at = 0; at < login.size(); at += size) {
            client.send(login.mid(at, size));
            // Each piece read on its own: the simulator is idle and reads at once.
            QTest::qWait(30);
        }
        QVERIFY(m_sim->waitForLine(QStringLiteral("login Admin: session ")).size() > 0);
        client.send(frameRequest(logoutBody("none"), m_sim->port()));
        QCOMPARE(idOf(client.readAnswer()), firstAnswerId);
    }

  private:
    Session loginTo(const QStringList& flagList, SimClient& client) {
        m_sim = std::make_unique<SimProcess>();
        if (!m_sim->start(flagList) || !client.connectTo(m_sim->port())) {
            return {};
        }
        return login(client, m_sim->port());
    }

    std::unique_ptr<SimProcess> m_sim;
};

QTEST_GUILESS_MAIN(SimLogicFaultsTest)
#include "sim_logic_faults_test.moc"
