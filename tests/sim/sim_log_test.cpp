#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "sim_steps.h"

using namespace kyr::sim::test;

// The --log file: one JSON object per exchange, never the real password.
class SimLogTest : public QObject {
    Q_OBJECT

  private slots:
    void everyExchangeIsOneMaskedJsonLine_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("byteByByte");
        QTest::newRow("right password, one write") << QByteArray("Pa55 word!") << false;
        QTest::newRow("right password, byte by byte") << QByteArray("Pa55 word!") << true;
        QTest::newRow("wrong password") << QByteArray("Wrong-Pa55") << false;
    }

    void everyExchangeIsOneMaskedJsonLine() {
        QFETCH(QByteArray, password);
        QFETCH(bool, byteByByte);
        QTemporaryDir dir;
        const QString logPath = dir.filePath(QStringLiteral("exchanges.jsonl"));
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--log"), logPath}, QStringLiteral("Pa55 word!")));
        SimClient client;
        QVERIFY(client.connectTo(sim.port()));
        const QByteArray loginRequest = frameRequest(loginBody("Admin", password), sim.port());
        byteByByte ? client.sendByteByByte(loginRequest) : client.send(loginRequest);
        const auto loginAnswer = client.readAnswer();
        QVERIFY(loginAnswer);
        client.send("POST /xmlrq HTTP/1.1\r\nContent-Length: 4\r\n\r\n<a b");
        QVERIFY(client.readAnswer());

        const auto lines = logLines(logPath);
        QCOMPARE(lines.size(), 4);
        const QStringList directions{QStringLiteral("rx"), QStringLiteral("tx"),
                                     QStringLiteral("rx"), QStringLiteral("tx")};
        for (qsizetype index = 0; index < lines.size(); ++index) {
            checkLine(lines[index], directions[index]);
        }
        QCOMPARE(lines[0].value(QStringLiteral("bytes")).toInteger(), loginRequest.size());
        QVERIFY(lines[0]
                    .value(QStringLiteral("text"))
                    .toString()
                    .contains(QStringLiteral("password=\"***\"")));
        QCOMPARE(lines[1].value(QStringLiteral("bytes")).toInteger(), loginAnswer->whole.size());
        QCOMPARE(lines[1].value(QStringLiteral("text")).toString().toUtf8(), loginAnswer->whole);
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(password));
        QVERIFY(sim.isHealthy());
    }

    void aPasswordOfAnyLengthOrFormIsMasked_data() {
        QTest::addColumn<QByteArray>("body");
        const QByteArray longPassword(70000, 'p');
        QTest::newRow("70,000 characters") << loginBody("Admin", longPassword);
        QTest::newRow("70,000 characters, no closing quote")
            << loginBody("Admin", longPassword).replace(longPassword + '"', longPassword);
        QTest::newRow("unquoted")
            << loginBody("Admin", "").replace("password=\"\"", "password=" + longPassword);
    }

    void aPasswordOfAnyLengthOrFormIsMasked() {
        QFETCH(QByteArray, body);
        QTemporaryDir dir;
        const QString logPath = dir.filePath(QStringLiteral("exchanges.jsonl"));
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--log"), logPath}));
        SimClient client;
        QVERIFY(client.connectTo(sim.port()));
        client.send(frameRequest(body, sim.port()));
        QVERIFY(client.readAnswer());
        const auto lines = logLines(logPath);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0]
                    .value(QStringLiteral("text"))
                    .toString()
                    .contains(QStringLiteral("password=\"***")) ||
                lines[0]
                    .value(QStringLiteral("text"))
                    .toString()
                    .contains(QStringLiteral("password=***")));
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(QByteArray(64, 'p')));
        QVERIFY(sim.isHealthy());
    }

    // Forms an XML reader takes a login in: the simulator opens the session,
    // and the log holds the password in no form, neither in the text as
    // decoded from the log line nor as the bytes it was sent in.
    void aLoginTheSimulatorTakesIsMaskedInEveryForm_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("sentPassword");
        const QByteArray plain = loginBody("Admin", "Pa55word");
        QTest::newRow("blanks around =")
            << QByteArray(plain).replace("password=", "password \t=\r\n ")
            << QByteArray("Pa55word");
        QTest::newRow("single quotes")
            << QByteArray(plain).replace("password=\"Pa55word\"", "password='Pa55word'")
            << QByteArray("Pa55word");
        QTest::newRow("character references")
            << QByteArray(plain).replace("Pa55word", "&#x50;a55word") << QByteArray("a55word");
        for (const bool bigEndian : {false, true}) {
            QStringEncoder encoder(bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE);
            const QString text =
                QChar(0xFEFF) + QString::fromUtf8(QByteArray(plain).replace("UTF-8", "UTF-16"));
            const QByteArray wide = encoder.encode(text);
            QTest::newRow(bigEndian ? "UTF-16 BE with BOM" : "UTF-16 LE with BOM")
                << wide << QByteArray(encoder.encode(QStringLiteral("Pa55word")));
        }
    }

    void aLoginTheSimulatorTakesIsMaskedInEveryForm() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, sentPassword);
        QTemporaryDir dir;
        const QString logPath = dir.filePath(QStringLiteral("exchanges.jsonl"));
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--log"), logPath}, QStringLiteral("Pa55word")));
        SimClient client;
        QVERIFY(client.connectTo(sim.port()));
        client.send(frameRequest(body, sim.port()));
        const auto answer = client.readAnswer();
        QVERIFY(answer);
        QVERIFY2(answer->whole.contains("<session sid="), answer->whole.constData());
        const auto lines = logLines(logPath);
        QCOMPARE(lines.size(), 2);
        const QString text = lines[0].value(QStringLiteral("text")).toString();
        QVERIFY(!text.contains(QStringLiteral("a55word")));
        QVERIFY(!text.toLatin1().contains(sentPassword));
        QVERIFY(text.contains(QStringLiteral("***")) ||
                text.toLatin1().contains(QByteArray("*\0*\0*", 5)) ||
                text.toLatin1().contains(QByteArray("*\0\0*", 4)));
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("a55word"));
    }

  private:
    static QList<QJsonObject> logLines(const QString& path) {
        QFile file(path);
        QList<QJsonObject> lines;
        if (!file.open(QIODevice::ReadOnly)) {
            return lines;
        }
        for (const auto& line : file.readAll().split('\n')) {
            if (line.isEmpty()) {
                continue;
            }
            QJsonParseError error;
            const auto document = QJsonDocument::fromJson(line, &error);
            // A line that is not a JSON object shows up as an empty one and fails checkLine.
            lines.append(error.error == QJsonParseError::NoError ? document.object()
                                                                 : QJsonObject());
        }
        return lines;
    }

    static void checkLine(const QJsonObject& line, const QString& direction) {
        const auto time =
            QDateTime::fromString(line.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        QVERIFY(time.isValid());
        QCOMPARE(line.value(QStringLiteral("direction")).toString(), direction);
        QVERIFY(
            line.value(QStringLiteral("peer")).toString().startsWith(QStringLiteral("127.0.0.1:")));
        QVERIFY(line.value(QStringLiteral("bytes")).toInteger() > 0);
        QVERIFY(line.value(QStringLiteral("text")).isString());
    }
};

QTEST_GUILESS_MAIN(SimLogTest)
#include "sim_log_test.moc"
