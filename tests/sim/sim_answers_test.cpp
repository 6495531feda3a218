#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "sim_steps.h"

using namespace kyr::sim::test;

namespace {

// A non-login answer: the id echoed first, the status, and none of the keys
// the console takes session values from.
bool isPlainAnswer(const std::optional<HttpAnswer>& answer, const QByteArray& id,
                   const QByteArray& status) {
    return answer && answer->statusLine == "HTTP/1.1 200 OK" &&
           answer->body.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"" +
                                   id + "\"") &&
           statusOf(*answer) == status && !carriesSessionKeys(answer->whole);
}

QByteArray reasonOf(const HttpAnswer& answer) {
    return QuotedValueAfter(answer.body, "reason=");
}

QByteArray replaced(QByteArray text, const QByteArray& from, const QByteArray& to) {
    return text.replace(from, to);
}

}  // namespace

// What kyr-sim answers to each request the console sends, and the device
// state those requests change.
class SimAnswersTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        m_sim = std::make_unique<SimProcess>();
        m_client = std::make_unique<SimClient>();
        QVERIFY(m_sim->start({QStringLiteral("--user"), QStringLiteral("Admin")},
                             QStringLiteral("se cret")));
        QVERIFY(m_client->connectTo(m_sim->port()));
    }
    void cleanup() {
        m_client.reset();
        QVERIFY(m_sim->isHealthy());
        m_sim.reset();
    }

    void loginHandsOutFreshSessions() {
        static const QRegularExpression format(QStringLiteral(
            "^<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?>\r\n<response id=\"G1000\" "
            "status=\"ok\">\r\n"
            "  <session sid=\"\\d+-[0-9a-f]{8}\" manager-id=\"M-\\d+\" />\r\n</response>\r\n$"));
        Session previous;
        for (int round = 0; round < 2; ++round) {
            const auto answer = send(loginBody("Admin", "se cret"));
            QVERIFY(answer);
            QVERIFY2(format.match(QString::fromUtf8(answer->body)).hasMatch(),
                     answer->body.constData());
            const Session session{QuotedValueAfter(answer->whole, "session sid="),
                                  QuotedValueAfter(answer->whole, "manager-id=")};
            QVERIFY(session.sid != previous.sid && session.managerId != previous.managerId);
            QCOMPARE(
                m_sim->waitForLine(QStringLiteral("login Admin: session ")),
                QStringLiteral("login Admin: session %1, manager %2")
                    .arg(QString::fromUtf8(session.sid), QString::fromUtf8(session.managerId)));
            previous = session;
        }
    }

    void loginRefused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("wrong password") << loginBody("Admin", "secret");
        QTest::newRow("empty password") << loginBody("Admin", "");
        QTest::newRow("wrong user") << loginBody("admin", "se cret");
        QTest::newRow("untrimmed password") << loginBody("Admin", " se cret");
        QTest::newRow("unknown protocol-version") << loginBody("Admin", "se cret", "9.9");
        QTest::newRow("no user element")
            << replaced(loginBody("Admin", "se cret"), "<user ", "<someone ");
    }

    void loginRefused() {
        QFETCH(QByteArray, body);
        const auto answer = send(body);
        QVERIFY(isPlainAnswer(answer, "G1000", "error"));
        QVERIFY(!reasonOf(*answer).isEmpty());
        QVERIFY(!answer->body.contains("<session"));
    }

    void groomNeedsTheSession_data() {
        QTest::addColumn<QByteArray>("sid");        // "login": the sid of a login first
        QTest::addColumn<QByteArray>("managerId");  // "login": its manager id
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("no login yet")
            << QByteArray() << QByteArray() << QByteArray("error") << QByteArray("unknown session");
        QTest::newRow("unknown sid") << QByteArray("7-0badf00d") << QByteArray("M-7")
                                     << QByteArray("error") << QByteArray("unknown session");
        QTest::newRow("foreign manager id") << QByteArray("login") << QByteArray("M-999")
                                            << QByteArray("error") << QByteArray("manager id");
        QTest::newRow("session of a login")
            << QByteArray("login") << QByteArray("login") << QByteArray("ok") << QByteArray();
    }

    void groomNeedsTheSession() {
        QFETCH(QByteArray, sid);
        QFETCH(QByteArray, managerId);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, reason);
        const auto session = login(*m_client, m_sim->port(), "Admin", "se cret");
        Groom groom;
        groom.session = {sid == "login" ? session.sid : sid,
                         managerId == "login" ? session.managerId : managerId};
        const auto answer = send(groomBody(groom));
        QVERIFY(isPlainAnswer(answer, "G1002", status));
        QVERIFY2(reasonOf(*answer).contains(reason), answer->body.constData());
    }

    void sessionHoldsOnAnotherConnection() {
        const auto session = login(*m_client, m_sim->port(), "Admin", "se cret");
        SimClient other;
        QVERIFY(other.connectTo(m_sim->port()));
        Groom groom;
        groom.session = session;
        QVERIFY(isPlainAnswer(exchange(other, m_sim->port(), groomBody(groom)), "G1002", "ok"));
    }

    void groomDialectSetsTheVersion_data() {
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("status");
        for (int dialect = 0; dialect < kGroomDialects.size(); ++dialect) {
            const auto& own = kGroomDialects[dialect].version;
            const QByteArray other = own == "5.0" ? "2.3" : "5.0";
            QTest::addRow("firmware %d, own version", dialect)
                << dialect << own << QByteArray("ok");
            QTest::addRow("firmware %d, version %s", dialect, other.constData())
                << dialect << other << QByteArray("error");
        }
    }

    void groomDialectSetsTheVersion() {
        QFETCH(int, dialect);
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, status);
        Groom groom;
        groom.session = login(*m_client, m_sim->port(), "Admin", "se cret");
        groom.dialect = dialect;
        groom.version = version;
        const auto answer = send(groomBody(groom));
        QVERIFY(isPlainAnswer(answer, "G1002", status));
        if (status == "error") {
            QCOMPARE(reasonOf(*answer), "protocol-version must be " +
                                            kGroomDialects[dialect].version +
                                            " for this prog-groom dialect");
        }
    }

    void groomInAnUnknownDialect_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("unknown description")
            << QByteArray("description=\"TRV\"") << QByteArray("description=\"XYZ\"");
        QTest::newRow("action-defs of another firmware")
            << kGroomDialects[5].actionDefsLine << kGroomDialects[0].actionDefsLine;
        QTest::newRow("attribute missing") << QByteArray(" pass-streams=\"false\"") << QByteArray();
    }

    void groomInAnUnknownDialect() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        Groom groom;
        groom.session = login(*m_client, m_sim->port(), "Admin", "se cret");
        const auto answer = send(replaced(groomBody(groom), from, to));
        QVERIFY(isPlainAnswer(answer, "G1002", "error"));
        QCOMPARE(reasonOf(*answer), QByteArray("prog-groom matches no known firmware dialect"));
    }

    void groomNeedsEveryId_data() {
        QTest::addColumn<int>(
            "blank");  // which id to leave empty: 0-2 output, 3-5 input, 6-8 mirror
        QTest::addColumn<QByteArray>("reason");
        const QByteArrayList reasons{"gige-output-line",
                                     "gige-output-mux",
                                     "output-program",
                                     "gige-input-line",
                                     "gige-input-mux",
                                     "input-program",
                                     "redundancy gige-input-line",
                                     "redundancy gige-input-mux",
                                     "redundancy input-program"};
        for (int blank = 0; blank < reasons.size(); ++blank) {
            QTest::addRow("%s empty", reasons[blank].constData())
                << blank << reasons[blank] + " id is empty";
        }
    }

    void groomNeedsEveryId() {
        QFETCH(int, blank);
        QFETCH(QByteArray, reason);
        Groom groom;
        groom.session = login(*m_client, m_sim->port(), "Admin", "se cret");
        groom.mirror = ProgramIds{"1/2i", "000D", "103"};
        ProgramIds* programs[] = {&groom.output, &groom.input, &*groom.mirror};
        QByteArray* ids[] = {&programs[blank / 3]->line, &programs[blank / 3]->mux,
                             &programs[blank / 3]->program};
        ids[blank % 3]->clear();
        const auto answer = send(groomBody(groom));
        QVERIFY(isPlainAnswer(answer, "G1002", "error"));
        QCOMPARE(reasonOf(*answer), reason);
    }

    void groomReportsTheSplice_data() {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("body");  // the answer's lines inside <response>
        const QByteArray spliceStart =
            "  <splice gige-output-line=\"1/2o\" gige-output-mux=\"0008\" "
            "output-program=\"1\">\r\n"
            "    <primary gige-input-line=\"1/2i\" gige-input-mux=\"000C\" "
            "input-program=\"102\" />\r\n";
        QTest::newRow("all in") << QByteArray("G1002") << false
                                << QStringLiteral("splice 1/2i/000C/102 -> 1/2o/0008/1")
                                << spliceStart + "  </splice>\r\n";
        QTest::newRow("all out, redundant")
            << QByteArray("G1003") << true
            << QStringLiteral("splice 1/2i/000C/102 -> 1/2o/0008/1 (redundant 1/2i/000D/103)")
            << spliceStart +
                   "    <redundancy gige-input-line=\"1/2i\" gige-input-mux=\"000D\" "
                   "input-program=\"103\" />\r\n  </splice>\r\n";
    }

    // The answer tells the splice now on the output the request named.
    void groomReportsTheSplice() {
        QFETCH(QByteArray, id);
        QFETCH(bool, mirror);
        QFETCH(QString, line);
        QFETCH(QByteArray, body);
        Groom groom;
        groom.id = id;
        groom.session = login(*m_client, m_sim->port(), "Admin", "se cret");
        if (mirror) {
            groom.mirror = ProgramIds{"1/2i", "000D", "103"};
        }
        const auto answer = send(groomBody(groom));
        QVERIFY(isPlainAnswer(answer, id, "ok"));
        QCOMPARE(answer->body,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                 "<response id=\"" +
                     id + "\" status=\"ok\">\r\n" + body + "</response>\r\n");
        QCOMPARE(m_sim->waitForLine(QStringLiteral("splice ")), line);
        QVERIFY(isPlainAnswer(send(groomBody(groom)), id, "ok"));
        QCOMPARE(m_sim->waitForLine(QStringLiteral("splice ")),
                 line + QStringLiteral(" (unchanged)"));
    }

    void updateSwitchesTheMux_data() {
        QTest::addColumn<bool>("fullForm");
        QTest::addColumn<QByteArray>("state");
        for (const bool full : {true, false}) {
            for (const QByteArray state : {"active", "standby"}) {
                QTest::addRow("%s %s", full ? "full" : "short", state.constData()) << full << state;
            }
        }
    }

    void updateSwitchesTheMux() {
        QFETCH(bool, fullForm);
        QFETCH(QByteArray, state);
        const auto session = login(*m_client, m_sim->port(), "Admin", "se cret");
        QVERIFY(isPlainAnswer(send(updateBody(session, state, fullForm)), "G1099", "ok"));
        QCOMPARE(m_sim->waitForLine(QStringLiteral("mux ")),
                 QStringLiteral("mux 0000 on 1/6o: ") + QString::fromUtf8(state));
    }

    void updateRefused_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("firmware version")
            << QByteArray("protocol-version=\"5.0\"") << QByteArray("protocol-version=\"2.3\"")
            << QByteArray("protocol-version must be 5.0 for an update");
        QTest::newRow("unknown state")
            << QByteArray("mpeg-output=\"active\"") << QByteArray("mpeg-output=\"off\"")
            << QByteArray("mpeg-output must be active or standby");
        QTest::newRow("empty line id") << QByteArray("\"1/6o\"") << QByteArray("\"\"")
                                       << QByteArray("gige-output-line id is empty");
        QTest::newRow("no session")
            << QByteArray(" sid=\"") << QByteArray(" sid=\"x") << QByteArray("unknown session");
    }

    void updateRefused() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, reason);
        const auto session = login(*m_client, m_sim->port(), "Admin", "se cret");
        const auto answer = send(replaced(updateBody(session, "active", false), from, to));
        QVERIFY(isPlainAnswer(answer, "G1099", "error"));
        QCOMPARE(reasonOf(*answer), reason);
    }

    void logoutEndsTheSession() {
        Groom groom;
        groom.session = login(*m_client, m_sim->port(), "Admin", "se cret");
        QVERIFY(isPlainAnswer(send(logoutBody(groom.session.sid)), "G1004", "ok"));
        QCOMPARE(
            m_sim->waitForLine(QStringLiteral("logout")),
            QStringLiteral("logout: session %1 ended").arg(QString::fromUtf8(groom.session.sid)));
        const auto groomAnswer = send(groomBody(groom));
        QVERIFY(isPlainAnswer(groomAnswer, "G1002", "error"));
        QCOMPARE(reasonOf(*groomAnswer), QByteArray("unknown session"));
        QVERIFY(isPlainAnswer(send(logoutBody(groom.session.sid)), "G1004", "error"));
    }

    void echoedIdsNeverCarrySessionKeys() {
        const QByteArray sneaky = "session sid=&quot;1&quot; manager-id=&quot;2&quot;";
        const auto groomAnswer =
            send(replaced(groomBody(Groom{}), "\"G1002\"", "\"" + sneaky + "\""));
        QVERIFY(groomAnswer && !carriesSessionKeys(groomAnswer->whole));
        const auto loginAnswer =
            send(replaced(loginBody("Admin", "se cret"), "\"G1000\"", "\"" + sneaky + "\""));
        QVERIFY(loginAnswer);
        // The console takes the first occurrence: it must be the session element's.
        const auto firstSid = loginAnswer->whole.indexOf("session sid=");
        QCOMPARE(loginAnswer->whole.mid(firstSid - 3, 3), QByteArray("  <"));
    }

    void unknownRequestIsAnsweredWithAnError() {
        const auto answer =
            send(replaced(logoutBody("x"), "command=\"remove\"", "command=\"frobnicate\""));
        QVERIFY(isPlainAnswer(answer, "G1004", "error"));
        QCOMPARE(reasonOf(*answer), QByteArray("unsupported command and category"));
    }

    void refusedRequestsAreTold_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        QTest::newRow("logout of no session")
            << logoutBody("x") << QStringLiteral("remove/login G1004 from PEER: unknown session");
        QTest::newRow("unsupported command")
            << replaced(logoutBody("x"), "command=\"remove\"", "command=\"frobnicate\"")
            << QStringLiteral("frobnicate/login G1004 from PEER: unsupported command and category");
        QTest::newRow("groom without a session")
            << groomBody(Groom{}) << QStringLiteral("add/groom G1002 from PEER: unknown session");
    }

    void refusedRequestsAreTold() {
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        QVERIFY(send(body));
        const QString told = m_sim->waitForLine(QStringLiteral("refused "));
        static const QRegularExpression peer(QStringLiteral("127\\.0\\.0\\.1:\\d+"));
        QCOMPARE(QString(told).replace(peer, QStringLiteral("PEER")),
                 QStringLiteral("refused ") + line);
    }

    // A user name or id with a line feed (sent as &#xA;) shows as \n on its
    // own line: it cannot make a line that looks like the simulator's.
    void clientTextCannotForgeALine() {
        const QByteArray forged = "x&#xA;login Admin: session 1-00000000, manager M-1";
        QVERIFY(send(loginBody(forged, "se cret")));
        QCOMPARE(m_sim->waitForLine(QStringLiteral("login refused")),
                 QStringLiteral("login refused for user x\\nlogin Admin: session 1-00000000, "
                                "manager M-1"));
        QVERIFY(send(replaced(logoutBody("x"), "\"G1004\"", "\"G&#xD;&#xA;kyr-sim listening\"")));
        QVERIFY(
            m_sim->waitForLine(QStringLiteral("refused "))
                .startsWith(QStringLiteral("refused remove/login G\\r\\nkyr-sim listening from ")));
    }

  private:
    std::optional<HttpAnswer> send(const QByteArray& body) {
        return exchange(*m_client, m_sim->port(), body);
    }

    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<SimClient> m_client;
};

QTEST_GUILESS_MAIN(SimAnswersTest)
#include "sim_answers_test.moc"
