#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "console_requests.h"
#include "kyr_process.h"
#include "sim_client.h"
#include "sim_process.h"

using kyr::cli::test::KyrProcess;
using kyr::sim::test::frameRequest;
using kyr::sim::test::loginBody;
using kyr::sim::test::SimClient;
using kyr::sim::test::SimProcess;

namespace {

const QByteArray kPassword = "Pa55word";

QByteArray Utf16(const QByteArray& text, bool bigEndian) {
    QStringEncoder encoder(bigEndian ? QStringEncoder::Utf16BE : QStringEncoder::Utf16LE);
    return encoder.encode(QString::fromUtf8(text));
}

}  // namespace

// A login in any form kyr-sim takes, sent through kyr record: the simulator
// opens the session, and the transcript file holds the password in no form.
class RecordMaskTest : public QObject {
    Q_OBJECT

  private slots:
    void aLoginInAnyFormTheSimulatorTakesIsMaskedInTheTranscript_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("byteByByte");
        const QByteArray plain = loginBody("Admin", kPassword);
        const QByteArray wide = QByteArray(plain).replace("UTF-8", "UTF-16");
        const QByteArray quoted = "\"" + kPassword + "\"";
        const QList<QPair<const char*, QByteArray>> forms = {
            {"spaces around =", QByteArray(plain).replace("password=", "password = ")},
            {"TAB before, LF after", QByteArray(plain).replace("password=", "password\t=\n")},
            {"CR LF both sides", QByteArray(plain).replace("password=", "password\r\n=\r\n")},
            {"blanks after only", QByteArray(plain).replace("password=", "password=\t ")},
            {"single quotes", QByteArray(plain).replace(quoted, "'" + kPassword + "'")},
            {"a character reference", QByteArray(plain).replace(kPassword, "&#80;a55word")},
            {"UTF-16 LE with BOM", Utf16("\xef\xbb\xbf" + wide, false)},
            {"UTF-16 BE with BOM",
             Utf16("\xef\xbb\xbf" + QByteArray(plain).replace("UTF-8", "UTF-16BE"), true)},
        };
        for (const auto& [name, body] : forms) {
            QTest::newRow(name) << body << false;
            QTest::newRow((QByteArray(name) + ", byte by byte").constData()) << body << true;
        }
    }

    void aLoginInAnyFormTheSimulatorTakesIsMaskedInTheTranscript() {
        QFETCH(QByteArray, body);
        QFETCH(bool, byteByByte);
        QTemporaryDir dir;
        const QString transcript = dir.filePath(QStringLiteral("t.jsonl"));
        SimProcess sim;
        QVERIFY(sim.start({}, QString::fromUtf8(kPassword)));
        KyrProcess record;
        QVERIFY(record.start({QStringLiteral("record"), QStringLiteral("--listen"),
                              QStringLiteral("127.0.0.1:0"), QStringLiteral("--to"),
                              QStringLiteral("127.0.0.1:%1").arg(sim.port()),
                              QStringLiteral("--out"), transcript}));
        {
            SimClient client;
            QVERIFY(client.connectTo(record.port()));
            const QByteArray request = frameRequest(body, sim.port());
            byteByByte ? client.sendByteByByte(request) : client.send(request);
            const auto answer = client.readAnswer();
            QVERIFY(answer);
            QVERIFY2(answer->whole.contains("<session sid="), answer->whole.constData());
        }
        QCOMPARE(record.terminate(), 0);
        QFile file(transcript);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray lines = file.readAll();
        // Read back as a transcript: the records' bytes, decoded from base64.
        QByteArray recorded;
        for (const QByteArray& line : lines.split('\n')) {
            const qsizetype at = line.indexOf("\"data\":\"");
            if (at >= 0) {
                const qsizetype from = at + 8;
                recorded += QByteArray::fromBase64(line.mid(from, line.indexOf('"', from) - from));
            }
        }
        QVERIFY(recorded.contains("POST /xmlrq"));
        for (const QByteArray& form :
             {QByteArray("a55word"), Utf16("a55word", false), Utf16("a55word", true)}) {
            QVERIFY(!recorded.contains(form));
            QVERIFY(!lines.contains(form));
        }
    }
};

QTEST_GUILESS_MAIN(RecordMaskTest)
#include "record_mask_test.moc"
