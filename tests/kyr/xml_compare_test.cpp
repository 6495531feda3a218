#include <QTest>

#include "kyr/xml_compare.h"

using kyr::cli::CompareBodies;
using kyr::cli::CompareMessages;
using kyr::cli::CompareRules;
using kyr::cli::IgnorePath;

class XmlCompareTest : public QObject {
    Q_OBJECT
  private slots:
    void bodies_data();
    void bodies();
    void eachSideKeepsItsOwnSession();
    void ignoredPaths_data();
    void ignoredPaths();
    void badIgnorePathsAreRefused();
    void strictComparesBytes();
    void messages();
    void headFields_data();
    void headFields();
    void bytesThatAreNotTextAreShownByTheOneRule();
    void aBodyBeyondTheLimitsIsComparedAsBytesAtOnce();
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
    QTest::newRow("the request's time stamp is not compared")
        << QByteArray("<request time=\"Mon\" sid=\"1\"/>")
        << QByteArray("<request time=\"Tue\" sid=\"1\"/>") << QStringList{};
    QTest::newRow("a time elsewhere is")
        << QByteArray("<response><x time=\"Mon\"/></response>")
        << QByteArray("<response><x time=\"Tue\"/></response>")
        << QStringList{QStringLiteral("/response/x/@time: \"Mon\" -> \"Tue\"")};
    QTest::newRow("session values without a login to learn them from")
        << QByteArray("<request sid=\"1\"><manager id=\"M-1\"/></request>")
        << QByteArray("<request sid=\"2\"><manager id=\"M-2\"/></request>")
        << QStringList{QStringLiteral("/request/@sid: \"1\" -> \"2\""),
                       QStringLiteral("/request/manager/@id: \"M-1\" -> \"M-2\"")};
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
               "body (not XML): differs at byte 8: \"plain 400 reason\" -> \"plain 401 "
               "reason\"")};
    QTest::newRow("not XML, the same text")
        << QByteArray("<r>") << QByteArray("<r>") << QStringList{};
}

void XmlCompareTest::bodies() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(QStringList, differences);
    QCOMPARE(CompareBodies(a, b, CompareRules{}).Lines(), differences);
}

// A's session on A's side and B's on B's are the same value; a session id
// that is not the side's own (a stale one) is a difference.
void XmlCompareTest::eachSideKeepsItsOwnSession() {
    CompareRules rules;
    rules.sessionA = {"1-aaaa", "M-1", "M-1"};
    rules.sessionB = {"1-bbbbbbbb", "M-7", "M-7"};
    const QByteArray a =
        "<request sid=\"1-aaaa\"><path><manager id=\"M-1\"/><farmer id=\"M-1\"/></path>"
        "<session sid=\"1-aaaa\" manager-id=\"M-1\"/></request>";
    const QByteArray b =
        "<request sid=\"1-bbbbbbbb\"><path><manager id=\"M-7\"/><farmer id=\"M-7\"/></path>"
        "<session sid=\"1-bbbbbbbb\" manager-id=\"M-7\"/></request>";
    QCOMPARE(CompareBodies(a, b, rules).Lines(), QStringList{});
    const QByteArray stale =
        QByteArray(b).replace("<request sid=\"1-bbbbbbbb\"", "<request sid=\"1-aaaa\"");
    QCOMPARE(CompareBodies(a, stale, rules).Lines(),
             QStringList{QStringLiteral("/request/@sid: \"1-aaaa\" -> \"1-aaaa\"")});
    // Only whole values are a session's: one inside a longer value is text.
    QCOMPARE(CompareBodies("<r note=\"1-aaaa!\">1-aaaa</r>",
                           "<r note=\"1-bbbbbbbb!\">1-bbbbbbbb</r>", rules)
                 .Lines(),
             QStringList{QStringLiteral("/r/@note: \"1-aaaa!\" -> \"1-bbbbbbbb!\"")});
    // Nor is a time stamp anywhere but the request's.
    QCOMPARE(CompareBodies("<request time=\"Mon\"><x time=\"Mon\"/></request>",
                           "<request time=\"Tue\"><x time=\"Tue\"/></request>", rules)
                 .Lines(),
             QStringList{QStringLiteral("/request/x/@time: \"Mon\" -> \"Tue\"")});
}

void XmlCompareTest::ignoredPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("differences");
    // <response status> differs, and so do session/@token, x/@id and the text of y.
    QTest::newRow("nothing more") << QString()
                                  << QStringList{
                                         QStringLiteral("/response/@status: \"ok\" -> \"no\""),
                                         QStringLiteral("/response/session/@token: \"1\" -> \"2\""),
                                         QStringLiteral("/response/x/@id: \"a\" -> \"b\""),
                                         QStringLiteral("/response/y/text(): \"t\" -> \"u\"")};
    QTest::newRow("a name alone: everywhere")
        << QStringLiteral("token")
        << QStringList{QStringLiteral("/response/@status: \"ok\" -> \"no\""),
                       QStringLiteral("/response/x/@id: \"a\" -> \"b\""),
                       QStringLiteral("/response/y/text(): \"t\" -> \"u\"")};
    QTest::newRow("an attribute by its path")
        << QStringLiteral("/response/@status")
        << QStringList{QStringLiteral("/response/session/@token: \"1\" -> \"2\""),
                       QStringLiteral("/response/x/@id: \"a\" -> \"b\""),
                       QStringLiteral("/response/y/text(): \"t\" -> \"u\"")};
    QTest::newRow("at any depth") << QStringLiteral("//x/@id")
                                  << QStringList{
                                         QStringLiteral("/response/@status: \"ok\" -> \"no\""),
                                         QStringLiteral("/response/session/@token: \"1\" -> \"2\""),
                                         QStringLiteral("/response/y/text(): \"t\" -> \"u\"")};
    QTest::newRow("an element and all it holds")
        << QStringLiteral("/response/y")
        << QStringList{QStringLiteral("/response/@status: \"ok\" -> \"no\""),
                       QStringLiteral("/response/session/@token: \"1\" -> \"2\""),
                       QStringLiteral("/response/x/@id: \"a\" -> \"b\"")};
    QTest::newRow("any element") << QStringLiteral("/response/*/@token")
                                 << QStringList{
                                        QStringLiteral("/response/@status: \"ok\" -> \"no\""),
                                        QStringLiteral("/response/x/@id: \"a\" -> \"b\""),
                                        QStringLiteral("/response/y/text(): \"t\" -> \"u\"")};
    QTest::newRow("a path elsewhere leaves all")
        << QStringLiteral("/request/@status")
        << QStringList{QStringLiteral("/response/@status: \"ok\" -> \"no\""),
                       QStringLiteral("/response/session/@token: \"1\" -> \"2\""),
                       QStringLiteral("/response/x/@id: \"a\" -> \"b\""),
                       QStringLiteral("/response/y/text(): \"t\" -> \"u\"")};
}

void XmlCompareTest::ignoredPaths() {
    QFETCH(QString, path);
    QFETCH(QStringList, differences);
    CompareRules rules;
    if (!path.isEmpty()) {
        QString error;
        const auto p = IgnorePath::Parse(path, error);
        QVERIFY2(p, qPrintable(error));
        rules.ignored.push_back(*p);
    }
    QCOMPARE(
        CompareBodies(
            "<response status=\"ok\"><session token=\"1\"/><x id=\"a\"/><y>t</y></response>",
            "<response status=\"no\"><session token=\"2\"/><x id=\"b\"/><y>u</y></response>", rules)
            .Lines(),
        differences);
}

void XmlCompareTest::badIgnorePathsAreRefused() {
    for (const char* text : {"", "/", "/response/", "/a b/@c", "@", "1x", "/r/@", "//"}) {
        QString error;
        QVERIFY2(!IgnorePath::Parse(QString::fromLatin1(text), error), text);
        QVERIFY(error.startsWith(QStringLiteral("--ignore ")));
    }
}

void XmlCompareTest::strictComparesBytes() {
    CompareRules strict;
    strict.strict = true;
    QCOMPARE(CompareMessages("<r a=\"1\" b=\"2\"/>", "<r b=\"2\" a=\"1\"/>", strict).Lines(),
             QStringList{QStringLiteral(
                 "bytes differ at byte 3: \"<r a=\"1\" b=\"2\"/>\" -> \"<r b=\"2\" a=\"1\"/>\"")});
}

void XmlCompareTest::messages() {
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n<r status=\"ok\"/>";
    // Host, Content-Length and Date follow from elsewhere; other fields count.
    const QByteArray okOtherHead =
        "HTTP/1.1 200 OK\r\nHost: 127.0.0.9:80\r\nDate: Tue\r\ncontent-length: 17\r\n\r\n"
        "<r  status=\"ok\"/>";
    const QByteArray okServer =
        "HTTP/1.1 200 OK\r\nServer: x\r\nContent-Length: 16\r\n\r\n"
        "<r status=\"ok\"/>";
    const QByteArray bad = "HTTP/1.1 400 Bad Request\r\nContent-Length: 3\r\n\r\nbad";
    QCOMPARE(CompareMessages(ok, okOtherHead, CompareRules{}).Lines(), QStringList{});
    QCOMPARE(CompareMessages(ok, okServer, CompareRules{}, QStringLiteral("answer")).Lines(),
             QStringList{QStringLiteral("answer header server: only in B (\"x\")")});
    QCOMPARE(CompareMessages(ok, ok + ok, CompareRules{}, QStringLiteral("answer")).Lines(),
             QStringList{QStringLiteral("answer: 1 message(s) -> 2")});
    QCOMPARE(CompareMessages(ok, QByteArray(), CompareRules{}).Lines(),
             QStringList{QStringLiteral("1 message(s) -> 0")});
    QCOMPARE(CompareMessages(ok, bad, CompareRules{}).Lines(),
             (QStringList{QStringLiteral("first line: \"HTTP/1.1 200 OK\" -> \"HTTP/1.1 400 Bad "
                                         "Request\""),
                          QStringLiteral("body (not XML): differs at byte 0: \"<r "
                                         "status=\"ok\"/>\" -> \"bad\"")}));
}

// Heads compared field by field: the quick check of equal lines and the
// field maps agree on what counts.
void XmlCompareTest::headFields_data() {
    QTest::addColumn<QByteArray>("headA");
    QTest::addColumn<QByteArray>("headB");
    QTest::addColumn<QStringList>("differences");
    const QByteArray first = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("equal") << first + "Server: x\r\n" << first + "Server: x\r\n" << QStringList{};
    QTest::newRow("only fields left out differ") << first + "Server: x\r\nHOST: a\r\n"
                                                 << first + "date: b\r\nServer: x\r\n"
                                                 << QStringList{};
    QTest::newRow("case and blanks of a name") << first + "Server: x\r\n"
                                               << first + "  server :x \r\n"
                                               << QStringList{};
    QTest::newRow("a value") << first + "Server: x\r\n"
                             << first + "Server: y\r\n"
                             << QStringList{QStringLiteral("header server: \"x\" -> \"y\"")};
    QTest::newRow("order of one name's values")
        << first + "A: 1\r\nA: 2\r\n"
        << first + "A: 2\r\nA: 1\r\n"
        << QStringList{QStringLiteral("header a: \"1, 2\" -> \"2, 1\"")};
    QTest::newRow("one more field")
        << first << first + "X-Extra: 1\r\n"
        << QStringList{QStringLiteral("header x-extra: only in B (\"1\")")};
}

void XmlCompareTest::headFields() {
    QFETCH(QByteArray, headA);
    QFETCH(QByteArray, headB);
    QFETCH(QStringList, differences);
    const QByteArray body = "<r status=\"ok\"/>";
    QCOMPARE(CompareMessages(headA + "\r\n" + body, headB + "\r\n" + body, CompareRules{}).Lines(),
             differences);
}

// What kyr-sim --bad-bytes sends: NUL, Latin-1 and broken UTF-8 after the start tag.
void XmlCompareTest::bytesThatAreNotTextAreShownByTheOneRule() {
    const QByteArray good = "<response id=\"G1\" status=\"ok\">\xc3\xa9</response>";
    const QByteArray bad("<response id=\"G1\" status=\"ok\">\x00\xe9\xff\x01</response>", 45);
    const QStringList lines = CompareBodies(good, bad, CompareRules{}).Lines();
    QCOMPARE(lines, QStringList{QStringLiteral(
                        "body (not XML): differs at byte 30: \"atus=\"ok\">\u00e9</response>\" "
                        "-> \"atus=\"ok\">\\x00\\xe9\\xff\\x01</response>\"")});
    const QByteArray utf8 = lines.constFirst().toUtf8();
    QVERIFY(!utf8.contains('\0'));
    QCOMPARE(QString::fromUtf8(utf8).toUtf8(), utf8);
}

void XmlCompareTest::aBodyBeyondTheLimitsIsComparedAsBytesAtOnce() {
    QByteArray wide = "<response id=\"G1\"";
    for (int i = 0; i < 100000; ++i) {
        wide += " a" + QByteArray::number(i) + "=\"x\"";
    }
    wide += "/>";
    const QByteArray small = "<response id=\"G1\"/>";
    // The same bytes need no reading at all.
    const auto same = CompareBodies(wide, wide, CompareRules{});
    QCOMPARE(same.Lines(), QStringList{});
    QCOMPARE(same.notes, QStringList{});
    QByteArray other = wide;
    other[other.size() - 4] = 'y';
    const auto changed = CompareBodies(wide, other, CompareRules{});
    QCOMPARE(changed.notes,
             QStringList{QStringLiteral("body not read as XML (more than 64 attributes in one "
                                        "element in A); compared as bytes")});
    QCOMPARE(changed.Lines().size(), 1);
    const auto message = [](const QByteArray& body) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body;
    };
    const auto inB =
        CompareMessages(message(small), message(wide), CompareRules{}, QStringLiteral("answer"));
    QCOMPARE(inB.notes, QStringList{QStringLiteral("answer body not read as XML (more than 64 "
                                                   "attributes in one element in B); compared "
                                                   "as bytes")});
    QCOMPARE(inB.Lines().size(), 1);
    QVERIFY(inB.Lines().constFirst().startsWith(QStringLiteral("answer body: differs at byte 17")));
}

QTEST_APPLESS_MAIN(XmlCompareTest)
#include "xml_compare_test.moc"
