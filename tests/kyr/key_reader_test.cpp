// The kept reader that reads a request's key from its start tag gives the
// key KeyOfMessage gives, whatever comes before or after the tag.

#include <QTest>

#include "kyr/key_reader.h"

using kyr::cli::KeyOfMessage;
using kyr::cli::KeyReader;
using kyr::cli::MessageKey;

class KeyReaderTest : public QObject {
    Q_OBJECT
  private slots:
    void sameKeyAsTheWholeBodyReader_data();
    void sameKeyAsTheWholeBodyReader();
    void oneReaderServesMessageAfterMessage();
};

namespace {

QByteArray Http(const QByteArray& body) {
    return "POST /xmlrq HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

QByteArray ManyAttributes(int n) {
    QByteArray tag = "<item";
    for (int i = 0; i < n; ++i) {
        tag += " a" + QByteArray::number(i) + "=\"x\"";
    }
    return tag + "/>";
}

}  // namespace

void KeyReaderTest::sameKeyAsTheWholeBodyReader_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    const QByteArray login = "<request id=\"G1000\" command=\"add\" category=\"login\"/>";
    QTest::newRow("plain") << Http(login) << QStringLiteral("request")
                           << QStringLiteral("G1000 add/login");
    QTest::newRow("UTF-8 declaration and blanks")
        << Http("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n  " + login)
        << QStringLiteral("request") << QStringLiteral("G1000 add/login");
    // A comment holding something like a tag: the real first element counts.
    QTest::newRow("comment before")
        << Http("<!-- <fake id=\"X\"> -->" + login) << QStringLiteral("request")
        << QStringLiteral("G1000 add/login");
    QTest::newRow("other encoding declared")
        << Http("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><request id=\"G\xe9\"/>")
        << QStringLiteral("request") << QStringLiteral("G\u00e9");
    QTest::newRow("quoted '>' and an entity in a value")
        << Http("<request id=\"a&gt;b\" command=\"x>y\" category=\"c\">text</request>")
        << QStringLiteral("request") << QStringLiteral("a>b x>y/c");
    QTest::newRow("a later element beyond the limits")
        << Http("<request id=\"G1\" command=\"get\" category=\"x\">" + ManyAttributes(100) +
                "</request>")
        << QString() << QStringLiteral("-");
    QTest::newRow("start tag cut short")
        << Http("<request id=\"G1\" comm") << QString() << QStringLiteral("-");
    QTest::newRow("no body") << QByteArray("POST /xmlrq HTTP/1.1\r\n") << QString()
                             << QStringLiteral("-");
    QTest::newRow("not XML") << Http("hello") << QString() << QStringLiteral("-");
    QTest::newRow("a repeated attribute")
        << Http("<request id=\"G1\" id=\"G2\"/>") << QString() << QStringLiteral("-");
    // What the quick read of a plain tag must leave to the reader, or read alike.
    QTest::newRow("blanks around '=', single quotes")
        << Http("<request  id = 'G1'\r\n\tcommand=\"get\" category='a\"b' />")
        << QStringLiteral("request") << QStringLiteral("G1 get/a\"b");
    QTest::newRow("a tab in a value (the reader makes it a blank)")
        << Http("<request id=\"G\t1\"/>") << QStringLiteral("request") << QStringLiteral("G 1");
    QTest::newRow("no blank between attributes")
        << Http("<request id=\"G1\"command=\"get\"/>") << QString() << QStringLiteral("-");
    QTest::newRow("a prefix") << Http("<k:request xmlns:k=\"urn:k\" id=\"G1\"/>")
                              << QStringLiteral("request") << QStringLiteral("G1");
    QTest::newRow("an undeclared prefix")
        << Http("<k:request id=\"G1\"/>") << QString() << QStringLiteral("-");
    QTest::newRow("a default namespace") << Http("<request xmlns=\"urn:k\" id=\"G1\"/>")
                                         << QStringLiteral("request") << QStringLiteral("G1");
    QTest::newRow("UTF-8 in a value") << Http("<request id=\"G\xc3\xa9\"/>")
                                      << QStringLiteral("request") << QStringLiteral("G\u00e9");
    QTest::newRow("broken UTF-8 in a value")
        << Http("<request id=\"G\xff\"/>") << QString() << QStringLiteral("-");
    QTest::newRow("a character reference")
        << Http("<request id=\"G&#49;\"/>") << QStringLiteral("request") << QStringLiteral("G1");
    QTest::newRow("a value without its end quote")
        << Http("<request id=\"G1>") << QString() << QStringLiteral("-");
    QTest::newRow("a name with digits, dots and dashes")
        << Http("<req-1.x id=\"G1\" command=\"a\" category=\"b\"/>") << QStringLiteral("req-1.x")
        << QStringLiteral("G1 a/b");
}

void KeyReaderTest::sameKeyAsTheWholeBodyReader() {
    QFETCH(QByteArray, message);
    QFETCH(QString, element);
    QFETCH(QString, text);
    KeyReader reader;
    const MessageKey key =
        reader.Of(std::string_view(message.constData(), static_cast<std::size_t>(message.size())));
    QCOMPARE(key, KeyOfMessage(message));
    QCOMPARE(key.element, element);
    QCOMPARE(key.Text(), text);
}

void KeyReaderTest::oneReaderServesMessageAfterMessage() {
    KeyReader reader;
    const QByteArray bad = Http("<request id=\"G1\" comm");
    for (int i = 0; i < 3; ++i) {
        const QByteArray ok = Http("<request id=\"G" + QByteArray::number(i) +
                                   "\" command=\"get\" category=\"status\"/>");
        QCOMPARE(reader.Of(bad.toStdString()).Text(), QStringLiteral("-"));
        QCOMPARE(reader.Of(ok.toStdString()).Text(), QStringLiteral("G%1 get/status").arg(i));
    }
}

QTEST_GUILESS_MAIN(KeyReaderTest)
#include "key_reader_test.moc"
