#include <QTest>

#include "kyr/xml_compare.h"

using kyr::cli::CompareBodies;
using kyr::cli::CompareMessages;
using kyr::cli::CompareRules;

class XmlCompareTest : public QObject {
    Q_OBJECT
  private slots:
    void bodies_data();
    void bodies();
    void addedIgnoresAndStrict();
    void messages();
};

void XmlCompareTest::bodies_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<QStringList>("differences");
    QTest::newRow("attribute order and whitespace between elements")
        << QByteArray("<r id=\"G1\" status=\"ok\">\r\n  <s x=\"1\"/>\r\n</r>\r\n")
        << QByteArray("<?xml version=\"1.0\"?><r status=\"ok\" id=\"G1\"><s x=\"1\"></s></r>")
        << QStringList{};
    QTest::newRow("an attribute value")
        << QByteArray("<response id=\"G1\" status=\"ok\"/>")
        << QByteArray("<response id=\"G1\" status=\"error\" reason=\"no\"/>")
        << QStringList{QStringLiteral("/response/@reason: only in B (\"no\")"),
                       QStringLiteral("/response/@status: \"ok\" -> \"error\"")};
    QTest::newRow("session values and time stamp are not compared")
        << QByteArray(
               "<request time=\"Mon\" sid=\"1\"><path><manager id=\"M-1\"/>"
               "<farmer id=\"M-1\"/></path><session sid=\"a\" manager-id=\"M-1\"/></request>")
        << QByteArray(
               "<request time=\"Tue\" sid=\"2\"><path><manager id=\"M-2\"/>"
               "<farmer id=\"M-2\"/></path><session sid=\"b\" manager-id=\"M-2\"/></request>")
        << QStringList{};
    QTest::newRow("children counted and named by position")
        << QByteArray("<r><i v=\"1\"/><i v=\"2\"/></r>")
        << QByteArray("<r><i v=\"1\"/><i v=\"3\"/><j/></r>")
        << QStringList{QStringLiteral("/r/i[2]/@v: \"2\" -> \"3\""),
                       QStringLiteral("/r/j: only in B")};
    QTest::newRow("element names and text")
        << QByteArray("<r><a>x</a></r>") << QByteArray("<r><b>x</b></r>")
        << QStringList{QStringLiteral("/r/a: <a> -> <b>")};
    QTest::newRow("text content") << QByteArray("<r>one</r>") << QByteArray("<r>two</r>")
                                  << QStringList{QStringLiteral("/r/text(): \"one\" -> \"two\"")};
    QTest::newRow("not XML: compared as text")
        << QByteArray("plain 400 reason") << QByteArray("plain 401 reason")
        << QStringList{QStringLiteral(
               "body (not XML) differs at byte 8: \"plain 400 reason\" -> \"plain 401 reason\"")};
    QTest::newRow("not XML, the same text")
        << QByteArray("<r>") << QByteArray("<r>") << QStringList{};
}

void XmlCompareTest::bodies() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QStringList, differences);
    QCOMPARE(CompareBodies(a, b, CompareRules{}), differences);
}

void XmlCompareTest::addedIgnoresAndStrict() {
    CompareRules rules;
    rules.ignoredAttributes.insert(QStringLiteral("status"));
    QCOMPARE(CompareBodies("<r status=\"ok\"/>", "<r status=\"error\"/>", rules), QStringList{});
    CompareRules strict;
    strict.strict = true;
    QCOMPARE(CompareMessages("<r a=\"1\" b=\"2\"/>", "<r b=\"2\" a=\"1\"/>", strict),
             QStringList{QStringLiteral(
                 "bytes differ at byte 3: \"<r a=\"1\" b=\"2\"/>\" -> \"<r b=\"2\" a=\"1\"/>\"")});
}

void XmlCompareTest::messages() {
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n<r status=\"ok\"/>";
    const QByteArray okOtherHeaders =
        "HTTP/1.1 200 OK\r\nServer: x\r\ncontent-length: 17\r\n\r\n<r  status=\"ok\"/>";
    const QByteArray bad = "HTTP/1.1 400 Bad Request\r\nContent-Length: 3\r\n\r\nbad";
    QCOMPARE(CompareMessages(ok, okOtherHeaders, CompareRules{}), QStringList{});
    QCOMPARE(CompareMessages(ok, ok + ok, CompareRules{}),
             QStringList{QStringLiteral("1 message(s) -> 2")});
    QCOMPARE(CompareMessages(ok, QByteArray(), CompareRules{}),
             QStringList{QStringLiteral("1 message(s) -> 0")});
    QCOMPARE(CompareMessages(ok, bad, CompareRules{}),
             (QStringList{QStringLiteral("first line: \"HTTP/1.1 200 OK\" -> \"HTTP/1.1 400 Bad "
                                         "Request\""),
                          QStringLiteral("body (not XML) differs at byte 0: \"<r "
                                         "status=\"ok\"/>\" -> \"bad\"")}));
}

QTEST_APPLESS_MAIN(XmlCompareTest)
#include "xml_compare_test.moc"
