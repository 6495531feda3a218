#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <memory>
#include <vector>

#include "sim_steps.h"

using namespace kyr::sim::test;

// How kyr-sim frames requests on a keep-alive connection, and that no bad
// request costs the connection or the simulator.
class SimFramingTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        m_sim = std::make_unique<SimProcess>();
        QVERIFY(m_sim->start());
    }
    void cleanup() {
        QVERIFY(m_sim->isHealthy());
        m_sim.reset();
    }

    void firstLineNamesTheBoundPort() {
        QVERIFY(m_sim->firstLine().startsWith(QStringLiteral("kyr-sim listening on 127.0.0.1:")));
        QVERIFY(m_sim->port() != 0);
    }

    void answerIsFramedForKeepAlive() {
        SimClient client;
        QVERIFY(client.connectTo(m_sim->port()));
        const auto answer = exchange(client, m_sim->port(), loginBody("Admin", ""));
        QVERIFY(answer);
        QCOMPARE(answer->statusLine, QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(answer->header("Content-Type"), QByteArray("text/xml"));
        QCOMPARE(answer->header("Connection"), QByteArray("keep-alive"));
        QCOMPARE(answer->header("Content-Length").toLongLong(), answer->body.size());
        QVERIFY(answer->body.startsWith(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"G1000\""));
    }

    void pipelinedRequestsInOneWrite() {
        SimClient client;
        QVERIFY(client.connectTo(m_sim->port()));
        const auto port = m_sim->port();
        client.send(frameRequest(loginBody("Admin", ""), port) +
                    frameRequest(logoutBody("none"), port) +
                    frameRequest(loginBody("Admin", ""), port));
        const QByteArrayList ids{"G1000", "G1004", "G1000"};
        QByteArrayList sids;
        for (const auto& id : ids) {
            const auto answer = client.readAnswer();
            QVERIFY(answer);
            QCOMPARE(QuotedValueAfter(answer->body, "response id="), id);
            sids.append(QuotedValueAfter(answer->body, "session sid="));
        }
        QVERIFY(!sids[0].isEmpty());
        QVERIFY(sids[1].isEmpty());
        QVERIFY(sids[2] != sids[0]);
    }

    void requestSplitByteByByte() {
        SimClient client;
        QVERIFY(client.connectTo(m_sim->port()));
        client.sendByteByByte(frameRequest(loginBody("Admin", ""), m_sim->port()));
        const auto answer = client.readAnswer();
        QVERIFY(answer);
        QCOMPARE(statusOf(*answer), QByteArray("ok"));
        QVERIFY(!QuotedValueAfter(answer->body, "session sid=").isEmpty());
    }

    void badRequestGets400AndConnectionStaysUsable_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reason");
        const QByteArray xml = loginBody("Admin", "");
        const quint16 port = 8080;  // only the Host line shows it
        QByteArray wrongMethod = frameRequest(xml, port);
        wrongMethod.replace("POST /xmlrq", "GET /xmlrq");
        QByteArray wrongPath = frameRequest(xml, port);
        wrongPath.replace("POST /xmlrq", "POST /other");
        QByteArray missingLength = frameRequest({}, port);
        missingLength.replace("Content-Length: 0\r\n", "");
        QTest::newRow("wrong method") << wrongMethod << QByteArray("only POST is served");
        QTest::newRow("wrong path") << wrongPath << QByteArray("only /xmlrq is served");
        QTest::newRow("bad XML") << frameRequest("<request id=\"G1000\"><user></request>", port)
                                 << QByteArray("not well-formed XML");
        QTest::newRow("empty body") << frameRequest({}, port) << QByteArray("not well-formed XML");
        QTest::newRow("length not a number")
            << QByteArray("POST /xmlrq HTTP/1.1\r\nContent-Length: abc\r\n\r\n")
            << QByteArray("bad Content-Length");
        QTest::newRow("negative length")
            << QByteArray("POST /xmlrq HTTP/1.1\r\nContent-Length: -12\r\n\r\n")
            << QByteArray("bad Content-Length");
        QTest::newRow("missing length") << missingLength << QByteArray("missing Content-Length");
        QTest::newRow("chunked")
            << QByteArray("POST /xmlrq HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
            << QByteArray("Transfer-Encoding");
        QTest::newRow("garbage line")
            << QByteArray("\x01\x02\xff hello\r\n\r\n") << QByteArray("malformed");
    }

    void badRequestGets400AndConnectionStaysUsable() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reason);
        SimClient client;
        QVERIFY(client.connectTo(m_sim->port()));
        client.send(request);
        const auto refused = client.readAnswer();
        QVERIFY(refused);
        QCOMPARE(refused->statusLine, QByteArray("HTTP/1.1 400 Bad Request"));
        QVERIFY2(refused->body.contains(reason), refused->body.constData());
        QVERIFY(!carriesSessionKeys(refused->whole));
        QVERIFY(!login(client, m_sim->port()).sid.isEmpty());
    }

    void servesConnectionsAtOnceAndOneAfterAnother() {
        std::vector<std::unique_ptr<SimClient>> clients;
        for (int index = 0; index < 5; ++index) {
            clients.push_back(std::make_unique<SimClient>());
            QVERIFY(clients.back()->connectTo(m_sim->port()));
        }
        // All are open together; each is answered on its own socket.
        for (const auto& client : clients) {
            client->send(frameRequest(loginBody("Admin", ""), m_sim->port()));
        }
        QSet<QByteArray> sids;
        for (const auto& client : clients) {
            const auto answer = client->readAnswer();
            QVERIFY(answer);
            sids.insert(QuotedValueAfter(answer->body, "session sid="));
        }
        QCOMPARE(sids.size(), 5);
        clients.clear();
        for (int index = 0; index < 3; ++index) {
            SimClient next;
            QVERIFY(next.connectTo(m_sim->port()));
            QVERIFY(!login(next, m_sim->port()).sid.isEmpty());
        }
    }

    void junkNeverEndsTheSimulator_data() {
        QTest::addColumn<QByteArray>("junk");
        QByteArray random(20000, '\0');
        QRandomGenerator generator(1234);
        for (auto& byte : random) {
            byte = static_cast<char>(generator.bounded(256));
        }
        for (qsizetype at = 1000; at < random.size(); at += 1000) {
            random.replace(at, 4, "\r\n\r\n");
        }
        QTest::newRow("random bytes") << random;
        QTest::newRow("head past 64 KiB") << QByteArray(70 * 1024, 'H');
        QTest::newRow("NULs") << QByteArray(4096, '\0');
        QTest::newRow("body larger than 1 MiB declared")
            << QByteArray("POST /xmlrq HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\nxyz");
        QTest::newRow("deep nesting")
            << frameRequest(QByteArray(5000, 'x').replace("x", "<a>"), 8080);
    }

    void junkNeverEndsTheSimulator() {
        QFETCH(QByteArray, junk);
        SimClient client;
        QVERIFY(client.connectTo(m_sim->port()));
        client.send(junk);
        client.close();
        // The simulator tells of the close only after it has read all that came before it.
        QVERIFY(!m_sim->waitForLine(QStringLiteral("closed")).isEmpty());
        QVERIFY(m_sim->isRunning());
        SimClient next;
        QVERIFY(next.connectTo(m_sim->port()));
        QVERIFY(!login(next, m_sim->port()).sid.isEmpty());
    }

    void helpAndBadFlags_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0
                              << QStringLiteral("--silent-groom");
        QTest::newRow("bad port") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")}
                                  << 2 << QStringLiteral("--port");
        QTest::newRow("bad listen")
            << QStringList{QStringLiteral("--listen"), QStringLiteral("nowhere")} << 2
            << QStringLiteral("--listen");
        QTest::newRow("unknown flag")
            << QStringList{QStringLiteral("--frobnicate")} << 2 << QStringLiteral("frobnicate");
        QTest::newRow("help-all is not a flag")
            << QStringList{QStringLiteral("--help-all")} << 2 << QStringLiteral("help-all");
        QTest::newRow("password on the command line")
            << QStringList{QStringLiteral("--password"), QStringLiteral("secret")} << 2
            << QStringLiteral("KYR_PASSWORD");
    }

    void helpAndBadFlags() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        const auto run = runSimToEnd(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2((run.out + run.err).contains(expected), qPrintable(run.out + run.err));
        if (exitCode != 0) {
            // One line on the error output, nothing else: a typo is not answered with pages.
            QCOMPARE(run.err.count(u'\n'), 1);
            QVERIFY2(run.err.startsWith(QStringLiteral("kyr-sim: ")), qPrintable(run.err));
            QVERIFY(run.out.isEmpty());
        }
    }

  private:
    std::unique_ptr<SimProcess> m_sim;
};

QTEST_GUILESS_MAIN(SimFramingTest)
#include "sim_framing_test.moc"
