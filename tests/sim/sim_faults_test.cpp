#include <QStringDecoder>
#include <QTest>
#include <QXmlStreamReader>
#include <memory>

#include "sim_steps.h"

using namespace kyr::sim::test;

namespace {

bool isWellFormedXml(const QByteArray& body) {
    QXmlStreamReader reader(body);
    while (!reader.atEnd()) {
        reader.readNext();
    }
    return !reader.hasError();
}

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

QStringList flags(const char* list) {
    return QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts);
}

}  // namespace

// Every fault flag of kyr-sim does what an engineer rehearsing that failure expects.
class SimFaultsTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() {
        if (m_sim) {
            QVERIFY(m_sim->isHealthy());
        }
        m_sim.reset();
    }

    void splitWritesAnAnswerInPieces() {
        SimProcess* sim = startSim(flags("--split 4 --split-delay 200"));
        QVERIFY(sim);
        SimClient client;
        QVERIFY(client.connectTo(sim->port()));
        client.send(frameRequest(loginBody("Admin", ""), sim->port()));
        int arrivals = 0;
        QByteArray stream;
        std::optional<HttpAnswer> answer;
        while (!answer && arrivals < 10) {
            const auto arrival = client.readArrival();
            QVERIFY(!arrival.isEmpty());
            ++arrivals;
            stream += arrival;
            answer = TakeAnswer(stream);
        }
        QVERIFY(answer);
        QVERIFY2(arrivals >= 2, "the pieces came as one");
        QVERIFY(isWellFormedXml(answer->body));
        QVERIFY(!QuotedValueAfter(answer->body, "session sid=").isEmpty());
    }

    void pairPutsTwoAnswersIntoOneArrival() {
        SimProcess* sim = startSim(flags("--pair"));
        QVERIFY(sim);
        SimClient client;
        QVERIFY(client.connectTo(sim->port()));
        client.send(frameRequest(loginBody("Admin", ""), sim->port()));
        QByteArray arrival = client.readArrival();
        const auto first = TakeAnswer(arrival);
        const auto second = TakeAnswer(arrival);
        QVERIFY(first && second);
        QCOMPARE(second->whole, first->whole);
        QVERIFY(arrival.isEmpty());
        QCOMPARE(QuotedValueAfter(first->body, "response id="), QByteArray("G1000"));
    }

    void delayHoldsEveryAnswerBack() {
        SimProcess* sim = startSim(flags("--delay 1500"));
        QVERIFY(sim);
        SimClient client;
        QVERIFY(client.connectTo(sim->port()));
        const auto port = sim->port();
        client.send(frameRequest(loginBody("Admin", ""), port) +
                    frameRequest(logoutBody("x"), port));
        QVERIFY(client.staysQuietFor(300));
        for (const QByteArray id : {"G1000", "G1004"}) {
            const auto answer = client.readAnswer();
            QVERIFY(answer);
            QCOMPARE(QuotedValueAfter(answer->body, "response id="), id);
        }
    }

    void silentGroomCarriesOutButNeverAnswers() {
        SimProcess* sim = startSim(flags("--silent-groom"));
        QVERIFY(sim);
        SimClient client;
        QVERIFY(client.connectTo(sim->port()));
        Groom groom;
        groom.session = login(client, sim->port());
        client.send(frameRequest(groomBody(groom), sim->port()) +
                    frameRequest(updateBody(groom.session, "standby", false), sim->port()));
        // Answers keep request order, so the update's answer coming next shows the groom got none.
        const auto answer = client.readAnswer();
        QVERIFY(answer);
        QCOMPARE(QuotedValueAfter(answer->body, "response id="), QByteArray("G1099"));
        QVERIFY(!sim->waitForLine(QStringLiteral("splice 1/2i/000C/102 -> 1/2o/0008/1")).isEmpty());
        QVERIFY(!sim->waitForLine(QStringLiteral("groom G1002 left unanswered")).isEmpty());
    }

    void closeAfterEndsTheConnection() {
        SimProcess* sim = startSim(flags("--close-after 2"));
        QVERIFY(sim);
        SimClient client;
        QVERIFY(client.connectTo(sim->port()));
        const auto request = frameRequest(loginBody("Admin", ""), sim->port());
        client.send(request + request + request);
        QVERIFY(client.readAnswer());
        QVERIFY(client.readAnswer());
        QVERIFY(client.waitForClosed());
        QVERIFY(client.pending().isEmpty());
        SimClient next;
        QVERIFY(next.connectTo(sim->port()));
        QVERIFY(!login(next, sim->port()).sid.isEmpty());
    }

    void badBytesKeepTheIdReadable_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("id");
        QTest::newRow("login") << loginBody("Admin", "") << QByteArray("G1000");
        QTest::newRow("logout") << logoutBody("x") << QByteArray("G1004");
    }

    void badBytesKeepTheIdReadable() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, id);
        SimProcess* sim = startSim(flags("--bad-bytes"));
        QVERIFY(sim);
        SimClient client;
        QVERIFY(client.connectTo(sim->port()));
        const auto answer = exchange(client, sim->port(), body);
        QVERIFY(answer);
        QCOMPARE(answer->header("Content-Length").toLongLong(), answer->body.size());
        QVERIFY(answer->body.contains('\0'));
        QVERIFY(!isValidUtf8(answer->body));
        QCOMPARE(QuotedValueAfter(answer->whole, "response id="), id);
        QCOMPARE(!QuotedValueAfter(answer->whole, "session sid=").isEmpty(), id == "G1000");
    }

    void bodyBytesPadsTheBody_data() {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("smaller than the answer") << QStringList() << qsizetype(50);
        QTest::newRow("a few bytes more") << QStringList() << qsizetype(140);
        QTest::newRow("4 KiB") << QStringList() << qsizetype(4096);
        QTest::newRow("1 MiB") << QStringList() << qsizetype(1024 * 1024);
        QTest::newRow("4 KiB with bad bytes") << flags("--bad-bytes") << qsizetype(4096);
    }

    void bodyBytesPadsTheBody() {
        QFETCH(QStringList, extra);
        QFETCH(qsizetype, size);
        SimProcess plain;
        QVERIFY(plain.start());
        SimClient plainClient;
        QVERIFY(plainClient.connectTo(plain.port()));
        const auto unpadded = exchange(plainClient, plain.port(), loginBody("Admin", ""));
        QVERIFY(unpadded);

        SimProcess* sim =
            startSim(extra + QStringList{QStringLiteral("--body-bytes"), QString::number(size)});
        QVERIFY(sim);
        SimClient client;
        QVERIFY(client.connectTo(sim->port()));
        const auto answer = exchange(client, sim->port(), loginBody("Admin", ""));
        QVERIFY(answer);
        QCOMPARE(answer->body.size(), std::max(size, unpadded->body.size()));
        QVERIFY(answer->body.startsWith(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<response id=\"G1000\""));
        QVERIFY(!QuotedValueAfter(answer->body, "session sid=").isEmpty());
        QCOMPARE(isWellFormedXml(answer->body), extra.isEmpty());
    }

  private:
    // The simulator under test; the test fails at its end if this one fell ill.
    SimProcess* startSim(const QStringList& flags) {
        m_sim = std::make_unique<SimProcess>();
        return m_sim->start(flags) ? m_sim.get() : nullptr;
    }

    std::unique_ptr<SimProcess> m_sim;
};

QTEST_GUILESS_MAIN(SimFaultsTest)
#include "sim_faults_test.moc"
