#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "expected_requests.h"
#include "sim/http_request_check.h"
#include "sim/http_request_parser.h"

namespace kyr::sim {
namespace {

// A request as the console frames it: nine header lines, an empty line, the body.
std::string consoleRequest(const std::string& body) {
    return test::FramedRequest(body, "127.0.0.1:8080");
}

std::string withHeaders(const std::string& headers, const std::string& body) {
    return "POST /xmlrq HTTP/1.1\r\n" + headers + "\r\n" + body;
}

const std::string kBody = "<?xml version=\"1.0\"?>\r\n<request id=\"G1004\" />\r\n\r\n";

// An expected event: a request with this body, or an error whose reason holds this text.
struct Expected {
    bool request;
    std::string text;
};

struct FramingCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<Expected> events;
    std::size_t bufferedAfter = 0;
    bool byteWise = false;  // feed every chunk one byte at a time
};

std::vector<HttpParseEvent> feedAll(HttpRequestParser& parser, const FramingCase& c) {
    std::vector<HttpParseEvent> events;
    for (const auto& chunk : c.chunks) {
        const std::size_t step = c.byteWise ? 1 : std::max<std::size_t>(chunk.size(), 1);
        for (std::size_t at = 0; at < chunk.size(); at += step) {
            auto got = parser.feed(std::string_view(chunk).substr(at, step));
            events.insert(events.end(), got.begin(), got.end());
        }
    }
    return events;
}

const std::string kGood = consoleRequest(kBody);

const std::vector<FramingCase> kFramingCases = {
    {"one request in one piece", {kGood}, {{true, kBody}}},
    {"two requests in one piece", {kGood + kGood}, {{true, kBody}, {true, kBody}}},
    {"one request byte by byte", {kGood}, {{true, kBody}}, 0, true},
    {"cut at the empty line",
     {kGood.substr(0, kGood.find("\r\n\r\n") + 2), kGood.substr(kGood.find("\r\n\r\n") + 2)},
     {{true, kBody}}},
    {"body not complete yet", {kGood.substr(0, kGood.size() - 5)}, {}, kBody.size() - 5},
    {"empty lines before the request", {"\r\n\r\n" + kGood}, {{true, kBody}}},
    {"empty body", {withHeaders("Content-Length: 0\r\n", "")}, {{true, ""}}},
    {"lower-case header name", {withHeaders("content-length: 3\r\n", "abc")}, {{true, "abc"}}},
    {"same length twice",
     {withHeaders("Content-Length: 3\r\nContent-Length: 3\r\n", "abc")},
     {{true, "abc"}}},
    {"NUL bytes in the body",
     {withHeaders("Content-Length: 3\r\n", std::string("a\0b", 3))},
     {{true, std::string("a\0b", 3)}}},
    {"missing length", {withHeaders("Host: x\r\n", "abc")}, {{false, "missing Content-Length"}}},
    {"length not a number",
     {withHeaders("Content-Length: abc\r\n", "")},
     {{false, "bad Content-Length"}}},
    {"negative length",
     {withHeaders("Content-Length: -1\r\n", "")},
     {{false, "bad Content-Length"}}},
    {"empty length", {withHeaders("Content-Length:\r\n", "")}, {{false, "bad Content-Length"}}},
    {"length overflows",
     {withHeaders("Content-Length: 99999999999999999999999\r\n", "")},
     {{false, "bad Content-Length"}}},
    {"two different lengths",
     {withHeaders("Content-Length: 3\r\nContent-Length: 4\r\n", "abcd")},
     {{false, "bad Content-Length"}}},
    {"chunked body",
     {withHeaders("Transfer-Encoding: chunked\r\n", "3\r\nabc\r\n0\r\n\r\n")},
     {{false, "Transfer-Encoding"}}},
    {"request line without spaces",
     {"POST/xmlrq\r\nContent-Length: 0\r\n\r\n"},
     {{false, "malformed request line"}}},
    {"request line with a bad version",
     {"POST /xmlrq HTTP/one\r\nContent-Length: 0\r\n\r\n"},
     {{false, "malformed request line"}}},
    {"header without colon",
     {withHeaders("Content-Length 3\r\n", "abc")},
     {{false, "malformed header"}}},
    {"folded header line",
     {withHeaders("Content-Length: 3\r\n  folded\r\n", "abc")},
     {{false, "malformed header"}}},
    {"NUL in a header",
     {withHeaders(std::string("X-A: a") + '\0' + "b\r\nContent-Length: 0\r\n", "")},
     {{false, "malformed header"}}},
    {"framing lost, then a good request",
     {withHeaders("Content-Length: x\r\n", ""), kGood},
     {{false, "bad Content-Length"}, {true, kBody}}},
    {"head without end past the limit",
     {std::string(70 * 1024, 'A')},
     {{false, "request head is larger"}}},
};

class FramingTable : public testing::TestWithParam<FramingCase> {};

TEST_P(FramingTable, GivesTheExpectedEvents) {
    const auto& c = GetParam();
    HttpRequestParser parser;
    const auto events = feedAll(parser, c);
    ASSERT_EQ(events.size(), c.events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        if (c.events[i].request) {
            const auto* request = std::get_if<HttpRequest>(&events[i]);
            ASSERT_NE(request, nullptr);
            EXPECT_EQ(request->body, c.events[i].text);
            EXPECT_EQ(request->method, "POST");
            EXPECT_EQ(request->target, "/xmlrq");
            EXPECT_EQ(request->raw().substr(request->raw().size() - request->body.size()),
                      request->body);
        } else {
            const auto* error = std::get_if<HttpFramingError>(&events[i]);
            ASSERT_NE(error, nullptr);
            EXPECT_NE(error->reason.find(c.events[i].text), std::string::npos) << error->reason;
        }
    }
    EXPECT_EQ(parser.bufferedBytes(), c.bufferedAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, FramingTable, testing::ValuesIn(kFramingCases),
                         [](const testing::TestParamInfo<FramingCase>& testCase) {
                             std::string name;
                             for (const char ch : std::string(testCase.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

TEST(HttpRequestParser, KeepsTheHeadersInOrder) {
    HttpRequestParser parser;
    const auto events = parser.feed(kGood);
    ASSERT_EQ(events.size(), 1u);
    const auto& request = std::get<HttpRequest>(events[0]);
    ASSERT_EQ(request.headers.size(), 8u);
    EXPECT_EQ(request.headers[5].first, "Accept");
    EXPECT_EQ(request.headers[5].second, "text/html, image/gif, image/jpeg, *; q=.2, */*; q=.2");
    EXPECT_EQ(request.raw(), kGood);
}

TEST(HttpRequestParser, SkipsATooLargeBodyAndGoesOn) {
    HttpRequestParser parser({1024, 64});
    ASSERT_LE(kBody.size(), 64u);
    const std::string large = withHeaders("Content-Length: 100\r\n", std::string(100, 'x'));
    std::vector<HttpParseEvent> events;
    // The refused body comes in three reads; none of it may start a request.
    for (const auto& piece : {large.substr(0, 30), large.substr(30), kGood}) {
        auto got = parser.feed(piece);
        events.insert(events.end(), got.begin(), got.end());
    }
    ASSERT_EQ(events.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<HttpFramingError>(events[0]));
    EXPECT_NE(std::get<HttpFramingError>(events[0]).reason.find("request body is larger than 64"),
              std::string::npos);
    ASSERT_TRUE(std::holds_alternative<HttpRequest>(events[1]));
    EXPECT_EQ(std::get<HttpRequest>(events[1]).body, kBody);
}

TEST(HttpRequestParser, StaysBoundedOnRandomBytes) {
    const HttpParserLimits limits{4096, 8192};
    HttpRequestParser parser(limits);
    std::mt19937 random(20240305);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(1, 3000);
    std::size_t events = 0;
    for (int round = 0; round < 400; ++round) {
        std::string chunk(length(random), '\0');
        for (auto& ch : chunk) {
            ch = static_cast<char>(byte(random));
        }
        // Now and then a real request, so both kinds of event occur.
        if (round % 50 == 0) {
            chunk += "\r\n\r\n" + kGood;
        }
        events += parser.feed(chunk).size();
        ASSERT_LE(parser.bufferedBytes(), limits.maxHeadBytes + limits.maxBodyBytes + 3000);
    }
    EXPECT_GT(events, 0u);
}

struct RefusalCase {
    std::string requestLine;
    std::string reason;  // empty: served
};

class RefusalTable : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTable, ServesOnlyPostXmlrq) {
    HttpRequestParser parser;
    const auto events = parser.feed(GetParam().requestLine + "\r\nContent-Length: 0\r\n\r\n");
    ASSERT_EQ(events.size(), 1u);
    const auto reason = refusalReason(std::get<HttpRequest>(events[0]));
    EXPECT_EQ(reason.value_or(""), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTable,
    testing::Values(RefusalCase{"POST /xmlrq HTTP/1.1", ""},
                    RefusalCase{"POST /xmlrq HTTP/1.0", ""},
                    RefusalCase{"GET /xmlrq HTTP/1.1", "only POST is served"},
                    RefusalCase{"post /xmlrq HTTP/1.1", "only POST is served"},
                    RefusalCase{"POST /other HTTP/1.1", "only /xmlrq is served"},
                    RefusalCase{"POST /xmlrq?x=1 HTTP/1.1", "only /xmlrq is served"},
                    RefusalCase{"POST /xmlrq HTTP/2.0", "only HTTP/1.1 is served"}));

}  // namespace
}  // namespace kyr::sim
