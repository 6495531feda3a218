#include <QTest>

#include "kyr/message_key.h"
#include "kyr/visible_text.h"

using kyr::cli::HexRows;
using kyr::cli::KeyOfMessage;
using kyr::cli::PrettyXml;
using kyr::cli::VisibleLines;

class VisibleTextTest : public QObject {
    Q_OBJECT
  private slots:
    void everyByteIsShown();
    void hexRows();
    void prettyXmlIsDerivedOnlyFromWellFormedBodies();
    void keys();
};

void VisibleTextTest::everyByteIsShown() {
    const QByteArray bytes("GET\r\nx\ty\\z\x00\x01\x7f\xff\xc3\xa9\xe2\x82\xac\xc0\xaf\n\nend", 26);
    const QStringList expected{
        QStringLiteral("GET\\r\\n"),
        QStringLiteral("x\\ty\\\\z\\x00\\x01\\x7f\\xff\u00e9\u20ac\\xc0\\xaf\\n"),
        QStringLiteral("\\n"),
        QStringLiteral("end"),
    };
    QCOMPARE(VisibleLines(bytes), expected);
}

void VisibleTextTest::hexRows() {
    QCOMPARE(HexRows("POST /xmlrq HTTP/1.1\r\n"),
             (QStringList{QStringLiteral("0000  50 4f 53 54 20 2f 78 6d 6c 72 71 20 48 54 54 50  "
                                         "POST /xmlrq HTTP"),
                          QStringLiteral("0010  2f 31 2e 31 0d 0a                                "
                                         "/1.1..")}));
}

void VisibleTextTest::prettyXmlIsDerivedOnlyFromWellFormedBodies() {
    QCOMPARE(PrettyXml("<r a=\"1\">\r\n<s/><t>x</t></r>\r\n\r\n"),
             QStringLiteral("<r a=\"1\">\n  <s/>\n  <t>x</t>\n</r>"));
    QCOMPARE(PrettyXml("<r><s></r>"), QString());
    QCOMPARE(PrettyXml("plain text"), QString());
    QCOMPARE(PrettyXml("<r "), QString());
}

void VisibleTextTest::keys() {
    const auto key = KeyOfMessage(
        "POST / HTTP/1.1\r\n\r\n<?xml version=\"1.0\"?>\r\n<request id=\"G1000\" command=\"add\" "
        "category=\"login\" type=\"push\">\r\n  <user");  // cut short after the start tag
    QCOMPARE(key.element, QStringLiteral("request"));
    QCOMPARE(key.Text(), QStringLiteral("G1000 add/login"));
    QCOMPARE(KeyOfMessage("HTTP/1.1 200 OK\r\n\r\n<response id=\"G1002\" status=\"ok\"/>").Text(),
             QStringLiteral("G1002"));
    QCOMPARE(KeyOfMessage("HTTP/1.1 400 Bad Request\r\n\r\nno xml").Text(), QStringLiteral("-"));
}

QTEST_APPLESS_MAIN(VisibleTextTest)
#include "visible_text_test.moc"
