#include "explore/raw_bodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "explore/device_model.h"

namespace kyr::explore {
namespace {

int Which(std::string_view name) {
    for (int which = 0; which < kRawBodies; ++which) {
        if (RawBodyName(which) == name) {
            return which;
        }
    }
    return -1;
}

std::string Body(std::string_view name, const std::string& password = "") {
    return RawBodyText(Which(name), "Admin", password);
}

// The '=' of the first start tag after the XML declaration, outside quotes.
std::size_t RootAttributes(const std::string& body) {
    std::size_t count = 0;
    bool quoted = false;
    for (std::size_t i = body.find("<request"); i < body.size() && body[i] != '>'; ++i) {
        quoted ^= body[i] == '"';
        count += !quoted && body[i] == '=' ? 1u : 0u;
    }
    return count;
}

std::size_t Count(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

std::size_t Deepest(const std::string& body) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (std::size_t i = 0; i + 1 < body.size(); ++i) {
        if (body[i] == '<' && body[i + 1] == '/') {
            --depth;
        } else if (body[i] == '<' && body[i + 1] != '?' && body[i + 1] != '!') {
            deepest = std::max(deepest, ++depth);
        } else if (body[i] == '/' && body[i + 1] == '>') {
            --depth;
        }
    }
    return deepest;
}

TEST(RawBodiesTest, EachHasItsOwnFileName) {
    std::set<std::string_view> names;
    for (int which = 0; which < kRawBodies; ++which) {
        EXPECT_FALSE(RawBodyName(which).empty());
        names.insert(RawBodyName(which));
        EXPECT_FALSE(RawBodyText(which, "Admin", "").empty());
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kRawBodies));
}

// At the limit and one past it, counted as the simulator counts them.
TEST(RawBodiesTest, LimitBodiesAreAtTheLimitAndOnePast) {
    EXPECT_EQ(RootAttributes(Body("attributes-64.xml")), 64u);
    EXPECT_EQ(RootAttributes(Body("attributes-65.xml")), 65u);
    EXPECT_EQ(Deepest(Body("nesting-64.xml")), 64u);
    EXPECT_EQ(Deepest(Body("nesting-65.xml")), 65u);
    EXPECT_EQ(Body("body-1MiB.xml").size(), 1024u * 1024u);
    EXPECT_EQ(Body("body-1MiB-and-1.xml").size(), 1024u * 1024u + 1u);
    // The request itself and its empty children.
    EXPECT_EQ(Count(Body("elements-4096.xml"), "<e/>") + 1, 4096u);
    EXPECT_EQ(Count(Body("elements-4097.xml"), "<e/>") + 1, 4097u);
}

// A plan file must never hold the password the explorer logs in with.
TEST(RawBodiesTest, ALoginBodyNeverHoldsTheSecret) {
    for (const std::string password : {"s3cret", "not the password", "not the password either"}) {
        for (const char* name : {"login-wrong-password.xml", "login-empty-password.xml"}) {
            const std::string body = Body(name, password);
            EXPECT_EQ(body.find("password=\"" + password + "\""), std::string::npos)
                << name << " with " << password;
            EXPECT_NE(body.find("<user name=\"Admin\""), std::string::npos) << body;
        }
    }
}

// A "G1000" answer replaces the session the console holds: a refused raw
// login leaves it with none, an accepted one with the new session.
TEST(RawBodiesTest, ALoginAnswerToARawBodyDecidesTheSession) {
    const struct {
        const char* name;
        bool passwordEmpty;
        bool openAfter;
        const char* status;
    } cases[] = {
        {"login-wrong-password.xml", true, false, "error"},
        {"login-empty-password.xml", true, true, "ok"},
        {"login-empty-password.xml", false, false, "error"},
        {"logout-unknown-session.xml", true, true, "error"},
        {"not-xml.xml", true, true, ""},
    };
    for (const auto& c : cases) {
        ModelInputs inputs;
        inputs.passwordEmpty = c.passwordEmpty;
        DeviceModel model(inputs);
        Operation login;
        model.Apply(login);
        Operation send;
        send.kind = Operation::Kind::Send;
        send.number = Which(c.name);
        EXPECT_EQ(model.Expect(send).front().status, c.status) << c.name;
        model.Apply(send);
        EXPECT_EQ(model.SessionOpen(), c.openAfter) << c.name;
    }
}

TEST(RawBodiesTest, ASendStepNamesItsFile) {
    Operation send;
    send.kind = Operation::Kind::Send;
    send.number = Which("not-xml.xml");
    EXPECT_EQ(CheckedPlanLines(send, DeviceModel()),
              (std::vector<std::string>{"send not-xml.xml", "expect lacks status=\"ok\""}));
    send.file = "finding-not-xml.xml";
    send.number = Which("escaped-id.xml");
    EXPECT_EQ(CheckedPlanLines(send, DeviceModel()),
              (std::vector<std::string>{"send finding-not-xml.xml", "expect status error",
                                        "expect xpath /response/@id = \"G&1<\">\""}));
}

}  // namespace
}  // namespace kyr::explore
