#include <QTest>
#include <QXmlStreamReader>

#include "sim/answer_faults.h"
#include "sim/answer_xml.h"
#include "sim/device_state.h"
#include "sim/exchange_log.h"
#include "sim/xml_bounds.h"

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
        row("empty value", R"(password="")", R"(password="")");
        row("blanks and line ends around =", "password\t=\r\n'x'", "password\t=\r\n'***'");
        row("spaces around =", R"(password = "x")", R"(password = "***")");
        row("other case", R"(PassWord="x")", R"(PassWord="***")");
        row("two of them", R"(password="a" old-password="b")",
            R"(password="***" old-password="***")");
        row("cut off value", "password=\"abc\r\nrest", "password=\"***");
        row("no password", R"(<user name="password" />)", R"(<user name="password" />)");
        row("unquoted", "password=abc def", "password=*** def");
        row("unquoted before the tag's end", "<u password=abc />", "<u password=*** />");
        const QString longValue(70000, u'p');
        QTest::newRow("70,000 characters")
            << QStringLiteral("<u password=\"%1\" a=\"b\"/>").arg(longValue)
            << QStringLiteral("<u password=\"***\" a=\"b\"/>");
        QTest::newRow("70,000 characters, no closing quote")
            << QStringLiteral("<u password=\"%1 a=\'b\'/>\r\n").arg(longValue)
            << QStringLiteral("<u password=\"***");
    }

    void maskPasswords() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(kyr::sim::maskedLogText(text.toUtf8()), masked);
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

    void xmlBounds_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("broken");
        const auto attributes = [](int count) {
            QByteArray tag = "<r";
            for (int index = 0; index < count; ++index) {
                tag += " a" + QByteArray::number(index) + "=\"\"";
            }
            return tag + "/>";
        };
        const auto nested = [](int depth) {
            return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
        };
        QTest::newRow("64 attributes") << attributes(64) << QString();
        QTest::newRow("65 attributes")
            << attributes(65) << QStringLiteral("more than 64 attributes in one element");
        QTest::newRow("= inside values is not counted")
            << "<r a=\"" + QByteArray(200, '=') + "\" b='=>'/>" << QString();
        QTest::newRow("4096 elements")
            << "<r>" + QByteArray("<a/>").repeated(4095) + "</r>" << QString();
        QTest::newRow("4097 elements") << "<r>" + QByteArray("<a/>").repeated(4096) + "</r>"
                                       << QStringLiteral("more than 4096 elements");
        QTest::newRow("depth 64") << nested(64) << QString();
        QTest::newRow("depth 65") << nested(65) << QStringLiteral("elements nested deeper than 64");
        QTest::newRow("siblings are not nesting")
            << "<r>" + QByteArray("<a></a>").repeated(200) + "</r>" << QString();
        QTest::newRow("markup in comments, CDATA, instructions is not counted")
            << "<?xml version=\"1.0\"?><r><!--" + attributes(100) + "--><![CDATA[" +
                   attributes(100) + "]]><?x " + attributes(100) + "?></r>"
            << QString();
        QTest::newRow("document type declaration")
            << QByteArray("<!DOCTYPE r [<!ATTLIST r a CDATA 'x'>]><r/>")
            << QStringLiteral("a document type declaration is not accepted");
    }

    void xmlBounds() {
        QFETCH(QByteArray, body);
        QFETCH(QString, broken);
        QCOMPARE(brokenXmlBound(body).value_or(QString()), broken);
    }

    void theOldestSessionGoesFirst() {
        QStringList lines;
        DeviceState state([&lines](const QString& line) { lines.append(line); }, 3);
        const Session first = state.openSession(QStringLiteral("Admin"));
        const Session second = state.openSession(QStringLiteral("Admin"));
        const Session third = state.openSession(QStringLiteral("Admin"));
        QVERIFY(state.closeSession(second.sid));
        const Session fourth = state.openSession(QStringLiteral("Admin"));
        QVERIFY(state.session(first.sid));  // room was made by the logout
        const Session fifth = state.openSession(QStringLiteral("Admin"));
        QVERIFY(!state.session(first.sid));
        QCOMPARE(lines.last(),
                 QStringLiteral("login Admin: session %1, manager M-5").arg(fifth.sid));
        QCOMPARE(
            lines.at(lines.size() - 2),
            QStringLiteral("session %1 ended: 3 sessions open, the oldest goes").arg(first.sid));
        for (const auto& open : {third, fourth, fifth}) {
            QCOMPARE(state.session(open.sid)->managerId, open.managerId);
        }
    }

    void theSessionTableHolds4096() {
        DeviceState state([](const QString&) {});
        const Session first = state.openSession(QStringLiteral("Admin"));
        Session second;
        for (int login = 2; login <= 4096; ++login) {
            const Session opened = state.openSession(QStringLiteral("Admin"));
            second = login == 2 ? opened : second;
        }
        QVERIFY(state.session(first.sid));
        state.openSession(QStringLiteral("Admin"));
        QVERIFY(!state.session(first.sid));
        QVERIFY(state.session(second.sid));
    }

    void echoedTextReadsBackAsItCame_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QByteArray("a&#xD;&#xA;b");
        QTest::newRow("TAB") << QStringLiteral("a\tb") << QByteArray("a&#x9;b");
        QTest::newRow("markup") << QStringLiteral("<&\">") << QByteArray("&lt;&amp;&quot;&gt;");
    }

    void echoedTextReadsBackAsItCame() {
        QFETCH(QString, id);
        QFETCH(QByteArray, written);
        const QByteArray body = okAnswer(id).joined();
        QVERIFY2(body.contains("<response id=\"" + written + "\" status=\"ok\">"), body);
        QXmlStreamReader reader(body);
        while (!reader.atEnd() && !reader.isStartElement()) {
            reader.readNext();
        }
        QCOMPARE(reader.attributes().value(QStringLiteral("id")).toString(), id);
    }
};

QTEST_GUILESS_MAIN(SimUnitsTest)
#include "sim_units_test.moc"
