#include "link/intake_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace kyr {
namespace {

using namespace std::string_literals;

TEST(ExtractQuotedValue, Cases) {
    EXPECT_EQ(ExtractQuotedValue(""), "");
    EXPECT_EQ(ExtractQuotedValue("no quote here"), "");
    EXPECT_EQ(ExtractQuotedValue("id=\"G1000\" x=\"y\""), "G1000");
    EXPECT_EQ(ExtractQuotedValue("id=\"\""), "");
    EXPECT_EQ(ExtractQuotedValue("id=\"open to the end"), "open to the end");
    EXPECT_EQ(ExtractQuotedValue("\""), "");
    EXPECT_EQ(ExtractQuotedValue("a\"b\0c\"d"s), "b\0c"s);
}

TEST(ClassifyResponseId, Table) {
    EXPECT_EQ(ClassifyResponseId("G1000"), AnswerKind::Login);
    EXPECT_EQ(ClassifyResponseId("G1002"), AnswerKind::GroomAllIn);
    EXPECT_EQ(ClassifyResponseId("G1003"), AnswerKind::GroomAllOut);
    EXPECT_EQ(ClassifyResponseId("G1004"), AnswerKind::Other);
    EXPECT_EQ(ClassifyResponseId("G1099"), AnswerKind::Other);
    EXPECT_EQ(ClassifyResponseId(""), AnswerKind::Other);
    EXPECT_EQ(ClassifyResponseId("g1000"), AnswerKind::Other);
    EXPECT_EQ(ClassifyResponseId("G1000 "), AnswerKind::Other);
    EXPECT_EQ(ClassifyResponseId("G10"), AnswerKind::Other);
}

// One arrival: what the intake reads from it and what a login answer leaves in the
// session values that held kBefore.
struct IntakeCase {
    const char* name;
    std::string received;
    std::string responseId;
    AnswerKind kind;
    SessionValues after;  // after ApplyLoginAnswer on kBefore
};

const SessionValues kBefore{"old-sid", "old-mgr", "old-frm"};

const std::string kHeaders =
    "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 99\r\n\r\n";

const IntakeCase kCases[] = {
    {"both keys",
     kHeaders + "<response id=\"G1000\"><session sid=\"S42\" manager-id=\"M7\" /></response>",
     "G1000",
     AnswerKind::Login,
     {"S42", "M7", "M7"}},
    {"without session sid",
     kHeaders + "<response id=\"G1000\"><session manager-id=\"M7\" /></response>",
     "G1000",
     AnswerKind::Login,
     {"", "M7", "M7"}},
    {"without manager-id: farmer kept",
     kHeaders + "<response id=\"G1000\"><session sid=\"S42\" /></response>",
     "G1000",
     AnswerKind::Login,
     {"S42", "", "old-frm"}},
    {"neither key",
     kHeaders + "<response id=\"G1000\" />",
     "G1000",
     AnswerKind::Login,
     {"", "", "old-frm"}},
    {"keys with no quote after them",
     "<response id=G1000 manager-id=\"M7\" session sid=S42",
     "M7",  // the first quote after the key belongs to manager-id
     AnswerKind::Other,
     {"", "M7", "M7"}},
    {"response id with no quote anywhere",
     "<response id=G1000>",
     "",
     AnswerKind::Other,
     {"", "", "old-frm"}},
    {"keys with two adjacent quotes",
     "<response id=\"\"><session sid=\"\" manager-id=\"\" />",
     "",
     AnswerKind::Other,
     {"", "", ""}},
    {"no closing quote: the rest of the arrival",
     "<response id=\"G1000\"><session sid=\"S42\" manager-id=\"M7 />\r\n",
     "G1000",
     AnswerKind::Login,
     {"S42", "M7 />\r\n", "M7 />\r\n"}},
    {"response id without its closing quote",
     "HTTP/1.1 200 OK\r\n\r\n<response id=\"G10",
     "G10",
     AnswerKind::Other,
     {"", "", "old-frm"}},
    {"two answers in one arrival: first id, first keys",
     "<response id=\"G1000\"><session sid=\"A1\" manager-id=\"MA\" /></response>"
     "<response id=\"G1002\"><session sid=\"B2\" manager-id=\"MB\" /></response>",
     "G1000",
     AnswerKind::Login,
     {"A1", "MA", "MA"}},
    {"two answers, groom first",
     "<response id=\"G1002\" /><response id=\"G1000\"><session sid=\"B2\" manager-id=\"MB\" />",
     "G1002",
     AnswerKind::GroomAllIn,
     {"B2", "MB", "MB"}},
    {"keys in the headers count too",
     "HTTP/1.1 200 OK\r\nX-Info: session sid=\"H1\"\r\n\r\n<response id=\"G1003\""
     " manager-id=\"H2\" />",
     "G1003",
     AnswerKind::GroomAllOut,
     {"H1", "H2", "H2"}},
    {"keys in another case are not recognised",
     "<Response ID=\"G1000\"><Session SID=\"S42\" MANAGER-ID=\"M7\" /></Response>",
     "",
     AnswerKind::Other,
     {"", "", "old-frm"}},
    {"response id= needs its exact spelling",
     "<response  id=\"G1000\"><responseid=\"G1002\">",
     "",
     AnswerKind::Other,
     {"", "", "old-frm"}},
    {"NUL bytes before the keys",
     "\0\0HTTP/1.1 200 OK\r\n\0\r\n<response id=\"G1000\"><session sid=\"S\0\" manager-id=\"M\" />"s,
     "G1000",
     AnswerKind::Login,
     {"S\0"s, "M", "M"}},
    {"logout answer",
     kHeaders + "<response id=\"G1004\" />",
     "G1004",
     AnswerKind::Other,
     {"", "", "old-frm"}},
};

TEST(Intake, Table) {
    for (const IntakeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string id = ResponseIdOf(c.received);
        EXPECT_EQ(id, c.responseId);
        EXPECT_EQ(ClassifyResponseId(id), c.kind);
        SessionValues session = kBefore;
        ApplyLoginAnswer(c.received, session);
        EXPECT_EQ(session.sessionId, c.after.sessionId);
        EXPECT_EQ(session.managerId, c.after.managerId);
        EXPECT_EQ(session.farmerId, c.after.farmerId);
    }
}

TEST(Intake, IdSplitOverTwoPiecesIsNotRecognised) {
    const std::string whole = "HTTP/1.1 200 OK\r\n\r\n<response id=\"G1002\"><ok/></response>";
    EXPECT_EQ(ClassifyResponseId(ResponseIdOf(whole)), AnswerKind::GroomAllIn);

    // split inside the value: the first piece has the key and the opening quote only
    const std::string first = whole.substr(0, whole.find("G1002") + 3);  // ...id="G10
    const std::string second = whole.substr(whole.find("G1002") + 3);    // 02"><ok/>...
    EXPECT_EQ(ResponseIdOf(first), "G10");
    EXPECT_EQ(ClassifyResponseId(ResponseIdOf(first)), AnswerKind::Other);
    EXPECT_EQ(ResponseIdOf(second), "");
    EXPECT_EQ(ClassifyResponseId(ResponseIdOf(second)), AnswerKind::Other);

    // split inside the key
    const std::string a = whole.substr(0, whole.find("id="));
    const std::string b = whole.substr(whole.find("id="));
    EXPECT_EQ(ResponseIdOf(a), "");
    EXPECT_EQ(ResponseIdOf(b), "");
}

TEST(Intake, LoginAnswerWithoutManagerKeepsAnEarlierFarmer) {
    SessionValues session;
    ApplyLoginAnswer("<response id=\"G1000\"><session sid=\"S1\" manager-id=\"M1\" />", session);
    EXPECT_EQ(session.farmerId, "M1");
    ApplyLoginAnswer("<response id=\"G1000\"><session sid=\"S2\" />", session);
    EXPECT_EQ(session.sessionId, "S2");
    EXPECT_EQ(session.managerId, "");
    EXPECT_EQ(session.farmerId, "M1");
}

}  // namespace
}  // namespace kyr
