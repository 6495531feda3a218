#include <QTest>

#include "kyr/request_rewrite.h"

using kyr::cli::HasMaskedPassword;
using kyr::cli::RewriteRequest;
using kyr::cli::RewriteValues;

class RequestRewriteTest : public QObject {
    Q_OBJECT
  private slots:
    void loginGetsThePasswordAndTodaysStamp();
    void laterRequestsGetTheNewSession();
    void theHostFieldNamesTheTarget();
    void nothingElseChanges();
};

namespace {

RewriteValues Values() {
    RewriteValues v;
    v.password = "p&q";
    v.recorded = {"1-aaaa", "M-1", "M-1"};
    v.current = {"2-bbbbbb", "M-22", "M-22"};
    v.timeStamp = "Wed Dec 24 02:00:00 EDT 2026";
    return v;
}

}  // namespace

void RequestRewriteTest::loginGetsThePasswordAndTodaysStamp() {
    const QByteArray recorded =
        "POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1:1\r\nContent-Length: 81\r\n\r\n"
        "<request id=\"G1000\" time=\"Tue Mar 05 09:07:03 EDT 2024\"><user password=\"***\"/>"
        "</request>";
    QVERIFY(HasMaskedPassword(recorded));
    const QByteArray body =
        "<request id=\"G1000\" time=\"Wed Dec 24 02:00:00 EDT 2026\"><user password=\"p&amp;q\"/>"
        "</request>";
    QCOMPARE(RewriteRequest(recorded, Values()),
             "POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1:1\r\nContent-Length: 92\r\n\r\n" + body);
}

void RequestRewriteTest::laterRequestsGetTheNewSession() {
    const QByteArray recorded =
        "POST /xmlrq HTTP/1.1\r\nContent-Length: 0\r\n\r\n"
        "<request id=\"G1002\" time=\"x\" sid=\"1-aaaa\">\r\n  <path>\r\n"
        "    <manager id=\"M-1\" />\r\n    <farmer id=\"M-1\" />\r\n  </path>\r\n</request>\r\n";
    const QByteArray body =
        "<request id=\"G1002\" time=\"Wed Dec 24 02:00:00 EDT 2026\" sid=\"2-bbbbbb\">\r\n"
        "  <path>\r\n    <manager id=\"M-22\" />\r\n    <farmer id=\"M-22\" />\r\n  </path>\r\n"
        "</request>\r\n";
    QVERIFY(!HasMaskedPassword(recorded));
    QCOMPARE(RewriteRequest(recorded, Values()),
             "POST /xmlrq HTTP/1.1\r\nContent-Length: 159\r\n\r\n" + body);
}

// Sent to another device, a request names that device, whatever the
// recording's Host said (field name in any case, CR LF or LF alone).
void RequestRewriteTest::theHostFieldNamesTheTarget() {
    RewriteValues v = Values();
    v.host = "127.0.0.7:8080";
    const QByteArray body = "<request id=\"G1099\"/>";
    QCOMPARE(
        RewriteRequest(
            "POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.1:1\r\nContent-Length: 21\r\n\r\n" + body, v),
        "POST /xmlrq HTTP/1.1\r\nHost: 127.0.0.7:8080\r\nContent-Length: 21\r\n\r\n" + body);
    QCOMPARE(RewriteRequest("POST /xmlrq HTTP/1.1\nhost:old\nContent-Length: 21\r\n\r\n" + body, v),
             "POST /xmlrq HTTP/1.1\nHost: 127.0.0.7:8080\nContent-Length: 21\r\n\r\n" + body);
    // No Host recorded: none is added, as the device took it.
    QCOMPARE(RewriteRequest("POST /xmlrq HTTP/1.1\r\nContent-Length: 21\r\n\r\n" + body, v),
             "POST /xmlrq HTTP/1.1\r\nContent-Length: 21\r\n\r\n" + body);
}

void RequestRewriteTest::nothingElseChanges() {
    // A password that is not a mask, an id that only looks like the session's,
    // no head: all kept.
    const QByteArray notMasked =
        "POST / HTTP/1.1\r\nContent-Length: 28\r\n\r\n"
        "<u password=\"a*\" x=\"M-1\"/>\r\n";
    QCOMPARE(RewriteRequest(notMasked, Values()), notMasked);
    const QByteArray noHead = "<request time=\"x\"/>";
    QCOMPARE(RewriteRequest(noHead, Values()), noHead);
}

QTEST_APPLESS_MAIN(RequestRewriteTest)
#include "request_rewrite_test.moc"
