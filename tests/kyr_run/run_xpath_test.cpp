#include "kyr/run_xpath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kyr {
namespace {

// Far enough ahead that no machine reaches it during a test.
std::chrono::steady_clock::time_point Later() {
    return std::chrono::steady_clock::now() + std::chrono::hours(1);
}

XPathQuery Query(std::vector<std::string> elements, std::string attribute = {}) {
    XPathQuery q;
    q.elements = std::move(elements);
    q.attribute = std::move(attribute);
    return q;
}

const std::string kLogin =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<response id=\"G1000\" status=\"ok\">\r\n"
    "  <session sid=\"1-5315df76\" manager-id=\"M-1\" />\r\n"
    "  <note>first <b>bold</b> part</note>\r\n"
    "  <note>second</note>\r\n"
    "  <other><note>not on the path</note></other>\r\n"
    "</response>\r\n";

TEST(RunXPath, FindsAttributesAndTextsOnTheExactPath) {
    const std::vector<std::pair<XPathQuery, std::vector<std::string>>> cases = {
        {Query({"response"}, "status"), {"ok"}},
        {Query({"response"}, "id"), {"G1000"}},
        {Query({"response", "session"}, "sid"), {"1-5315df76"}},
        {Query({"response", "session"}, "manager-id"), {"M-1"}},
        {Query({"response", "session"}, "reason"), {}},
        {Query({"session"}, "sid"), {}},  // paths start at the document element
        {Query({"response", "note"}), {"first bold part", "second"}},
        {Query({"response", "other", "note"}), {"not on the path"}},
        {Query({"response", "note", "b"}), {"bold"}},
        {Query({"response", "missing"}), {}},
    };
    for (const auto& [query, values] : cases) {
        const XPathFound found = EvaluateXPath(kLogin, query, Later());
        EXPECT_TRUE(found.wellFormed) << found.error;
        EXPECT_EQ(found.values, values) << query.elements.back() << "@" << query.attribute;
    }
}

TEST(RunXPath, ABodyThatIsNoXmlSaysWhere) {
    const std::vector<std::string> bodies = {"", "<response id=\"G1\">", "<a></b>",
                                             std::string("<a>\0</a>", 8), "plain text"};
    for (const std::string& body : bodies) {
        const XPathFound found = EvaluateXPath(body, Query({"a"}, "x"), Later());
        EXPECT_FALSE(found.wellFormed) << body;
        EXPECT_NE(found.error.find(" at line "), std::string::npos) << found.error;
        EXPECT_TRUE(found.values.empty());
    }
}

// A body of many small elements read past its step's deadline stops with a
// reason rather than running on: --timeout bounds the reading too.
TEST(RunXPath, ABodyStillBeingReadAtTheDeadlineStopsThere) {
    std::string body = "<response id=\"G1000\">";
    for (int i = 0; i < 2000; ++i) {
        body += "<n/>";
    }
    body += "</response>";
    const auto past = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
    const XPathFound late = EvaluateXPath(body, Query({"response"}, "id"), past);
    EXPECT_FALSE(late.wellFormed);
    EXPECT_NE(late.error.find("took longer than the step's time (--timeout)"), std::string::npos)
        << late.error;
    EXPECT_TRUE(late.values.empty());
    const XPathFound inTime = EvaluateXPath(body, Query({"response"}, "id"), Later());
    EXPECT_TRUE(inTime.wellFormed) << inTime.error;
    EXPECT_EQ(inTime.values, std::vector<std::string>{"G1000"});
}

// Qt's reader takes time growing with the square of a tag's attributes.
TEST(RunXPath, AStartTagOfManyAttributesIsRefusedUnread) {
    std::string body = "<response id=\"G1\" status=\"ok\"";
    for (int i = 0; i < 100000; ++i) {
        body.append(" a").append(std::to_string(i)).append("=\"x\"");
    }
    body += "/>";
    const XPathFound found = EvaluateXPath(body, Query({"response"}, "status"), Later());
    EXPECT_FALSE(found.wellFormed);
    EXPECT_EQ(found.error,
              "it is not read, being beyond the XML limits: more than 64 attributes "
              "in one element");
    EXPECT_TRUE(found.values.empty());
}

}  // namespace
}  // namespace kyr
