#include "explore/raw_bodies.h"

#include <array>
#include <cstddef>

#include "requests/groom_request.h"
#include "requests/login_request.h"
#include "requests/mux_update_request.h"

namespace kyr::explore {
namespace {

enum Case {
    kLogoutUnknown,
    kGroomUnknown,
    kMuxUnknown,
    kLoginWrongPassword,
    kLoginEmptyPassword,
    kUnknownCommand,
    kWrongRoot,
    kEscapedId,
    kEmptyId,
    kAttributesAtLimit,
    kAttributesOver,
    kNestingAtLimit,
    kNestingOver,
    kElementsAtLimit,
    kElementsOver,
    kBodyAtLimit,
    kBodyOver,
    kNotXml,
    kUnclosed,
    kDoctype,
};

constexpr std::array<std::string_view, kRawBodies> kNames = {"logout-unknown-session.xml",
                                                             "groom-unknown-session.xml",
                                                             "mux-unknown-session.xml",
                                                             "login-wrong-password.xml",
                                                             "login-empty-password.xml",
                                                             "unknown-command.xml",
                                                             "wrong-root.xml",
                                                             "escaped-id.xml",
                                                             "empty-id.xml",
                                                             "attributes-64.xml",
                                                             "attributes-65.xml",
                                                             "nesting-64.xml",
                                                             "nesting-65.xml",
                                                             "elements-4096.xml",
                                                             "elements-4097.xml",
                                                             "body-1MiB.xml",
                                                             "body-1MiB-and-1.xml",
                                                             "not-xml.xml",
                                                             "unclosed.xml",
                                                             "doctype.xml"};

// The limits the simulator documents for one body (sim/README.md); a body
// at them is read as any other, one past them is refused.
constexpr std::size_t kAttributesPerElement = 64;
constexpr std::size_t kDepth = 64;
constexpr std::size_t kElements = 4096;
constexpr std::size_t kBodyBytes = 1024 * 1024;

// A fixed time stamp: the same seed writes the same files.
constexpr LocalTime kTime{2026, 1, 1, 5, 12, 0, 0};

// A session no device gave: the simulator's sids count from 1.
SessionValues UnknownSession() {
    return {"0-unknown", "M-0", "M-0"};
}

std::string Logout() {
    return BuildLogoutRequest(UnknownSession(), 5, kTime);
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The logout with `inner` between its start and end tags.
std::string LogoutAround(const std::string& inner) {
    std::string text = Logout();
    const auto close = text.rfind(" />");
    text.replace(close, 3, ">" + inner + "</request>");
    return text;
}

// The '=' of the request start tag outside its quoted values: its attributes.
std::size_t AttributesOfRequest(const std::string& text) {
    std::size_t count = 0;
    char quote = 0;
    for (std::size_t i = text.find("<request"); i < text.size() && text[i] != '>'; ++i) {
        const char c = text[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=') {
            ++count;
        }
    }
    return count;
}

std::string WithAttributes(std::size_t total) {
    const std::string text = Logout();
    std::string padding;
    for (std::size_t i = AttributesOfRequest(text); i < total; ++i) {
        padding += " pad" + std::to_string(i) + "=\"1\"";
    }
    return Replaced(text, "<request", "<request" + padding);
}

// Nested elements below the request, `depth` levels in all.
std::string Nested(std::size_t depth) {
    std::string open;
    std::string close;
    for (std::size_t level = 1; level < depth; ++level) {
        open += "<n>";
        close += "</n>";
    }
    return LogoutAround(open + close);
}

std::string WithElements(std::size_t total) {
    std::string children;
    for (std::size_t i = 1; i < total; ++i) {
        children += "<e/>";
    }
    return LogoutAround(children);
}

// The logout grown to `bytes` by a comment after the XML declaration.
std::string OfSize(std::size_t bytes) {
    const std::string text = Logout();
    const auto afterDeclaration = text.find("\r\n") + 2;
    const std::size_t frame = std::string_view("<!---->\r\n").size();
    const std::string comment = "<!--" + std::string(bytes - text.size() - frame, 'x') + "-->\r\n";
    std::string grown = text;
    grown.insert(afterDeclaration, comment);
    return grown;
}

std::string Groom() {
    GroomIds ids{"1/2i", "000C", "102", "1/2o", "0008", "1", "", "", "", false};
    return BuildGroomRequest(ids, false, 5, UnknownSession(), kTime);
}

std::string Login(const std::string& user, const std::string& password) {
    return BuildLoginRequest(user, password, 5, kTime).body;
}

// A password that is not the one the explorer logs in with.
std::string WrongPassword(const std::string& password) {
    return password == "not the password" ? "not the password either" : "not the password";
}

Expectation Refused(std::string id) {
    Expectation e;
    e.id = std::move(id);
    e.status = "error";
    return e;
}

Expectation LoginRefused() {
    Expectation e = Refused("G1000");
    e.lacks = {"session sid="};
    return e;
}

// A body the device cannot read: whether it answers with an error or
// refuses the HTTP request is open, but it never carries it out.
Expectation NotCarriedOut() {
    Expectation e;
    e.lacks = {"status=\"ok\""};
    return e;
}

Expectation RefusedWithId(std::string id) {
    Expectation e;
    e.status = "error";
    e.values = {{"/response/@id", std::move(id)}};
    return e;
}

}  // namespace

std::string_view RawBodyName(int which) {
    return which >= 0 && which < kRawBodies ? kNames[static_cast<std::size_t>(which)]
                                            : std::string_view();
}

std::string RawBodyText(int which, const std::string& user, const std::string& password) {
    switch (which) {
        case kLogoutUnknown:
            return Logout();
        case kGroomUnknown:
            return Groom();
        case kMuxUnknown:
            return BuildOutputMuxUpdate(0, UnknownSession(), kTime);
        case kLoginWrongPassword:
            return Login(user, WrongPassword(password));
        case kLoginEmptyPassword:
            return Login(user, "");
        case kUnknownCommand:
            return Replaced(Logout(), "command=\"remove\"", "command=\"frobnicate\"");
        case kWrongRoot:
            return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<answer id=\"G1005\" />\r\n";
        case kEscapedId:
            return Replaced(Logout(), "id=\"G1004\"", "id=\"G&amp;1&lt;&quot;&gt;\"");
        case kEmptyId:
            return Replaced(Logout(), "id=\"G1004\"", "id=\"\"");
        case kAttributesAtLimit:
            return WithAttributes(kAttributesPerElement);
        case kAttributesOver:
            return WithAttributes(kAttributesPerElement + 1);
        case kNestingAtLimit:
            return Nested(kDepth);
        case kNestingOver:
            return Nested(kDepth + 1);
        case kElementsAtLimit:
            return WithElements(kElements);
        case kElementsOver:
            return WithElements(kElements + 1);
        case kBodyAtLimit:
            return OfSize(kBodyBytes);
        case kBodyOver:
            return OfSize(kBodyBytes + 1);
        case kNotXml:
            return "this is not XML\r\n";
        case kUnclosed:
            return Replaced(Logout(), " />", ">");
        case kDoctype:
            return Replaced(Logout(), "\r\n", "\r\n<!DOCTYPE request>\r\n");
        default:
            return {};
    }
}

Expectation RawBodyExpectation(int which, bool passwordEmpty) {
    switch (which) {
        case kLogoutUnknown:
        case kUnknownCommand:
        case kAttributesAtLimit:
        case kNestingAtLimit:
        case kElementsAtLimit:
        case kBodyAtLimit:
            return Refused("G1004");
        case kGroomUnknown:
            return Refused("G1002");
        case kMuxUnknown:
            return Refused("G1099");
        case kLoginWrongPassword:
            return LoginRefused();
        case kLoginEmptyPassword:
            return passwordEmpty ? Expectation{"G1000", "ok", true, {}, {}} : LoginRefused();
        case kWrongRoot:
            return Refused("G1005");
        case kEscapedId:
            return RefusedWithId("G&1<\">");
        case kEmptyId:
            return RefusedWithId("");
        default:
            return NotCarriedOut();
    }
}

std::optional<bool> RawBodyOpensSession(int which, bool passwordEmpty) {
    if (which == kLoginWrongPassword) {
        return false;
    }
    if (which == kLoginEmptyPassword) {
        return passwordEmpty;
    }
    return std::nullopt;
}

}  // namespace kyr::explore
