#include <QTest>

#include "sim/answer_faults.h"
#include "sim/answer_xml.h"
#include "sim/password_mask.h"

using namespace kyr::sim;

// The simulator's small text rules, as tables.
class SimUnitsTest : public QObject {
    Q_OBJECT

  private slots:
    void maskPasswords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        const auto row = [](const char* name, const char* text, const char* masked) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(masked);
        };
        row("double quotes", R"(<user name="Admin" password="s3cret" />)",
            R"(<user name="Admin" password="***" />)");
        row("single quotes", "password='a b'", "password='***'");
        row("empty value", R"(password="")", R"(password="***")");
        row("spaces around =", R"(password = "x")", R"(password = "***")");
        row("other case", R"(PassWord="x")", R"(PassWord="***")");
        row("two of them", R"(password="a" old-password="b")",
            R"(password="***" old-password="***")");
        row("cut off value", "password=\"abc\r\nrest", "password=\"***");
        row("no password", R"(<user name="password" />)", R"(<user name="password" />)");
    }

    void maskPasswords() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(kyr::sim::maskPasswords(text), masked);
    }

    void splitIntoPieces_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QList<qsizetype>>("sizes");
        QTest::newRow("one piece") << QByteArray("abcdef") << 1 << QList<qsizetype>{6};
        QTest::newRow("even") << QByteArray("abcdef") << 3 << QList<qsizetype>{2, 2, 2};
        QTest::newRow("remainder first") << QByteArray("abcdefg") << 3 << QList<qsizetype>{3, 2, 2};
        QTest::newRow("more pieces than bytes") << QByteArray("ab") << 5 << QList<qsizetype>{1, 1};
        QTest::newRow("nothing to split") << QByteArray() << 3 << QList<qsizetype>{0};
    }

    void splitIntoPieces() {
        QFETCH(QByteArray, answer);
        QFETCH(int, pieces);
        QFETCH(QList<qsizetype>, sizes);
        const auto split = kyr::sim::splitIntoPieces(answer, pieces);
        QList<qsizetype> got;
        for (const auto& piece : split) {
            got.append(piece.size());
        }
        QCOMPARE(got, sizes);
        QCOMPARE(split.join(), answer);
    }

    void shapedBodyPadsRightAfterTheStartTag_data() {
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<bool>("badBytes");
        for (const qint64 gap : {1, 6, 7, 8, 500}) {
            QTest::addRow("gap %lld", static_cast<long long>(gap)) << gap << false;
            QTest::addRow("gap %lld with bad bytes", static_cast<long long>(gap)) << gap << true;
        }
    }

    void shapedBodyPadsRightAfterTheStartTag() {
        QFETCH(qint64, bodyBytes);
        QFETCH(bool, badBytes);
        const AnswerXml answer =
            errorAnswer(QStringLiteral("G1002"), QStringLiteral("unknown session"));
        FaultOptions faults;
        faults.badBytes = badBytes;
        const qint64 natural =
            answer.joined().size() + (badBytes ? kyr::sim::badBytes().size() : 0);
        faults.bodyBytes = natural + bodyBytes;
        const QByteArray shaped = shapedBody(answer, faults);
        QCOMPARE(shaped.size(), faults.bodyBytes);
        QVERIFY(shaped.startsWith(answer.start));
        QVERIFY(shaped.endsWith(answer.end));
        QCOMPARE(shaped.contains('\0'), badBytes);
    }
};

QTEST_GUILESS_MAIN(SimUnitsTest)
#include "sim_units_test.moc"
