// Request bodies: whatever the operator types and whatever session values a
// login answer left, every body is well-formed XML, and a real XML reader
// (Qt's QXmlStreamReader) reads back exactly the values that went in. The
// framed request is read back by the simulator's HTTP parser.
//
// What the boxes can hold: every text the console puts into a body comes from
// a QLineEdit (UTF-8 from a QString, so never malformed) or from a login
// answer. XML 1.0 cannot carry C0 control characters other than TAB, LF and
// CR, nor U+FFFE and U+FFFF, in any form, escaped or not; a line edit holds no
// line breaks. The generated texts are therefore valid UTF-8 without those
// characters, TAB included. An XML reader turns a TAB in an attribute value
// into a space (attribute-value normalization), so a TAB is expected back as
// a space.

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "link/http_frame.h"
#include "link/session_values.h"
#include "requests/groom_request.h"
#include "requests/login_request.h"
#include "requests/mux_update_request.h"
#include "requests/time_stamp.h"
#include "sim/http_request_parser.h"
#include "text/xml_escape.h"

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct Element {
    std::string path;  // names from the root down, joined by '/'
    Attributes attributes;
};

// The elements of a body in document order, or nothing when the body is not
// one well-formed XML 1.0 document in UTF-8 with a single root.
std::optional<std::vector<Element>> ReadXml(const std::string& body) {
    QXmlStreamReader reader(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    std::vector<Element> elements;
    std::vector<std::string> open;
    int roots = 0;
    bool declared = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartDocument:
                declared = reader.documentVersion() == QLatin1String("1.0") &&
                           reader.documentEncoding() == QLatin1String("UTF-8");
                break;
            case QXmlStreamReader::StartElement: {
                if (open.empty()) {
                    ++roots;
                }
                open.push_back(reader.name().toString().toStdString());
                Element element;
                for (const std::string& name : open) {
                    element.path += (element.path.empty() ? "" : "/") + name;
                }
                for (const auto& attribute : reader.attributes()) {
                    element.attributes.emplace_back(
                        attribute.qualifiedName().toString().toStdString(),
                        attribute.value().toString().toStdString());
                }
                elements.push_back(std::move(element));
                break;
            }
            case QXmlStreamReader::EndElement:
                open.pop_back();
                break;
            default:
                break;
        }
    }
    if (reader.hasError() || !declared || roots != 1 || !open.empty()) {
        std::fprintf(stderr, "XML error: %s\n", reader.errorString().toStdString().c_str());
        return std::nullopt;
    }
    return elements;
}

// A generated text reduced to what a box or a login answer can put into a body
// (see the top of the file): the valid UTF-8 sequences of allowed characters.
std::string BoxText(std::string_view bytes) {
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t length = 1;
        for (std::size_t n = 1; n <= 4 && i + n <= bytes.size(); ++n) {
            if (kyr::fuzz::IsUtf8(bytes.substr(i, n))) {
                length = n;
                break;
            }
        }
        const std::string_view sequence = bytes.substr(i, length);
        std::vector<char32_t> points;
        if (kyr::fuzz::DecodeUtf8(sequence, points)) {
            const char32_t cp = points.front();
            if ((cp >= 0x20 || cp == '\t') && cp != 0xFFFE && cp != 0xFFFF) {
                out += sequence;
            }
        }
        i += length;
    }
    return out;
}

std::string TrimmedSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// What an XML reader gives back for a value the builder wrote.
std::string AsRead(std::string text) {
    for (char& c : text) {
        if (c == '\t') {
            c = ' ';
        }
    }
    return text;
}

// What a box text becomes in the body: trimmed of spaces, then as read.
std::string BoxValue(std::string_view text) {
    return AsRead(TrimmedSpaces(text));
}

std::size_t Dialect(std::int16_t firmwareIndex) {
    return firmwareIndex >= 0 && firmwareIndex <= 5 ? static_cast<std::size_t>(firmwareIndex) : 5;
}

constexpr std::array<const char*, 6> kProtocolVersion{"2.0", "2.2", "2.3", "2.3", "2.1", "5.0"};
constexpr std::array<const char*, 6> kDescription{"HD1",   "1/1_1551", "1/5_1",
                                                  "1/1_1", "TRV",      "TRV"};

Attributes RequestAttributes(const char* id, const char* command, const char* category,
                             const char* version, const kyr::LocalTime& now) {
    return {{"id", id},
            {"origin", "gui"},
            {"destination", "device"},
            {"command", command},
            {"category", category},
            {"time", kyr::BuildTimeStamp(now)},
            {"protocol-version", version},
            {"platform-name", "KYR-1000"}};
}

Attributes With(Attributes attributes, std::string name, std::string value) {
    attributes.emplace_back(std::move(name), std::move(value));
    return attributes;
}

void CheckLogin(const std::string& user, const std::string& password, std::int16_t firmware,
                const kyr::LocalTime& now) {
    const kyr::MaskedRequest login = kyr::BuildLoginRequest(user, password, firmware, now);
    const auto elements = ReadXml(login.body);
    FUZZ_CHECK(elements.has_value());
    FUZZ_CHECK(elements->size() == 2);
    FUZZ_CHECK((*elements)[0].path == "request");
    FUZZ_CHECK(
        (*elements)[0].attributes ==
        With(RequestAttributes("G1000", "add", "login", kProtocolVersion[Dialect(firmware)], now),
             "type", "push"));
    FUZZ_CHECK((*elements)[1].path == "request/user");
    FUZZ_CHECK((*elements)[1].attributes == (Attributes{{"name", BoxValue(user)},
                                                        {"password", BoxValue(password)},
                                                        {"authentication", "embedded"}}));

    // The shown text differs from the body only inside the password value,
    // which it shows as one '*' per byte.
    FUZZ_CHECK(login.shown.size() == login.body.size());
    const std::string marker = "\" password=\"";
    const auto userAt = login.body.find("<user name=\"");
    FUZZ_CHECK(userAt != std::string::npos);
    const auto valueAt = login.body.find(marker, userAt) + marker.size();
    const auto valueEnd = login.body.find('"', valueAt);
    FUZZ_CHECK(valueEnd != std::string::npos);
    FUZZ_CHECK(valueEnd - valueAt == kyr::EscapeXmlAttribute(TrimmedSpaces(password)).size());
    for (std::size_t i = 0; i < login.body.size(); ++i) {
        if (i >= valueAt && i < valueEnd) {
            FUZZ_CHECK(login.shown[i] == '*');
        } else {
            FUZZ_CHECK(login.shown[i] == login.body[i]);
        }
    }
}

void CheckLogout(const kyr::SessionValues& session, std::int16_t firmware,
                 const kyr::LocalTime& now) {
    const auto elements = ReadXml(kyr::BuildLogoutRequest(session, firmware, now));
    FUZZ_CHECK(elements.has_value());
    FUZZ_CHECK(elements->size() == 1);
    FUZZ_CHECK((*elements)[0].attributes ==
               With(RequestAttributes("G1004", "remove", "login",
                                      kProtocolVersion[Dialect(firmware)], now),
                    "sid", AsRead(session.sessionId)));
}

void CheckMuxUpdate(const kyr::SessionValues& session, std::int16_t button,
                    const kyr::LocalTime& now) {
    const auto elements = ReadXml(kyr::BuildOutputMuxUpdate(button, session, now));
    FUZZ_CHECK(elements.has_value());
    const bool full = button <= 1;
    FUZZ_CHECK(elements->size() == (full ? 8u : 7u));
    const auto& e = *elements;
    FUZZ_CHECK(e[0].attributes == With(RequestAttributes("G1099", "update", "config", "5.0", now),
                                       "sid", AsRead(session.sessionId)));
    FUZZ_CHECK(e[1].path == "request/path");
    FUZZ_CHECK(e[2].path == "request/path/manager");
    FUZZ_CHECK(e[2].attributes == (Attributes{{"id", AsRead(session.managerId)}}));
    FUZZ_CHECK(e[3].path == "request/path/farmer");
    FUZZ_CHECK(e[3].attributes == (Attributes{{"id", AsRead(session.farmerId)}}));
    FUZZ_CHECK(e[4].attributes == (Attributes{{"id", "1/6o"}}));
    FUZZ_CHECK(e[5].attributes == (Attributes{{"id", "0000"}}));
    FUZZ_CHECK(e[6].path == "request/gige-output-mux");
    FUZZ_CHECK(e[6].attributes.size() == (full ? 23u : 2u));
    FUZZ_CHECK(e[6].attributes.front() == (std::pair<std::string, std::string>{"id", "0000"}));
    std::string state;
    for (const auto& [name, value] : e[6].attributes) {
        if (name == "mpeg-output") {
            state = value;
        }
    }
    FUZZ_CHECK(state == ((button == 0 || button == 2) ? "active" : "standby"));
    if (full) {
        FUZZ_CHECK(e[7].path == "request/gige-output-mux/biss-definition");
    }
}

void CheckGroom(const kyr::GroomIds& ids, bool allOut, std::int16_t firmware,
                const kyr::SessionValues& session, const kyr::LocalTime& now) {
    // Validation: the first of the six ids that holds nothing but spaces.
    const std::array<std::pair<const std::string*, const char*>, 6> checked{{
        {&ids.inLine, "Input Line ID for the source"},
        {&ids.inMux, "Input Mux ID for the source"},
        {&ids.inProgram, "Input Program ID for the source"},
        {&ids.outLine, "Output Line ID for the destination"},
        {&ids.outMux, "Output Mux ID for the destination"},
        {&ids.outProgram, "Output Program ID for the destination"},
    }};
    const char* firstMissing = nullptr;
    for (const auto& [text, what] : checked) {
        if (TrimmedSpaces(*text).empty()) {
            firstMissing = what;
            break;
        }
    }
    const auto message = kyr::GroomValidationMessage(ids);
    FUZZ_CHECK(message.has_value() == (firstMissing != nullptr));
    if (message) {
        FUZZ_CHECK(message->find(firstMissing) != std::string_view::npos);
    }

    // The body is built whatever the validation says; the window never sends
    // an invalid one, but it must still be well-formed.
    const std::string body = kyr::BuildGroomRequest(ids, allOut, firmware, session, now);
    const auto elements = ReadXml(body);
    FUZZ_CHECK(elements.has_value());
    const std::size_t dialect = Dialect(firmware);
    const std::string manager = AsRead(session.managerId);
    const std::string farmer = AsRead(session.farmerId);
    const std::string groom = "request/action-defs/prog-groom";
    std::vector<std::pair<std::string, std::optional<std::string>>> expected{
        {"request", std::nullopt},
        {"request/path", std::nullopt},
        {"request/path/manager", manager},
        {"request/path/farmer", farmer},
        {"request/path/gige-output-line", BoxValue(ids.outLine)},
        {"request/path/gige-output-mux", BoxValue(ids.outMux)},
        {"request/path/output-program", BoxValue(ids.outProgram)},
        {"request/action-defs", std::nullopt},
        {groom, std::nullopt},
    };
    const auto addInput = [&](const std::string& block, const std::string& line,
                              const std::string& mux, const std::string& program) {
        expected.insert(expected.end(), {
                                            {block, std::nullopt},
                                            {block + "/input", std::nullopt},
                                            {block + "/input/path", std::nullopt},
                                            {block + "/input/path/manager", manager},
                                            {block + "/input/path/farmer", farmer},
                                            {block + "/input/path/gige-input-line", line},
                                            {block + "/input/path/gige-input-mux", mux},
                                            {block + "/input/path/input-program", program},
                                            {block + "/input/map", std::nullopt},
                                        });
    };
    addInput(groom + "/primary", BoxValue(ids.inLine), BoxValue(ids.inMux),
             BoxValue(ids.inProgram));
    if (ids.mirrorEnabled) {
        addInput(groom + "/redundancy", BoxValue(ids.mirrorLine), BoxValue(ids.mirrorMux),
                 BoxValue(ids.mirrorProgram));
    }
    FUZZ_CHECK(elements->size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Element& element = (*elements)[i];
        FUZZ_CHECK(element.path == expected[i].first);
        if (expected[i].second) {
            FUZZ_CHECK(element.attributes == (Attributes{{"id", *expected[i].second}}));
        }
    }
    const Element& request = elements->front();
    FUZZ_CHECK(request.attributes ==
               With(RequestAttributes(allOut ? "G1003" : "G1002", "add", "groom",
                                      kProtocolVersion[dialect], now),
                    "sid", AsRead(session.sessionId)));
    const Element& progGroom = (*elements)[8];
    FUZZ_CHECK(!progGroom.attributes.empty());
    FUZZ_CHECK(progGroom.attributes.front() ==
               (std::pair<std::string, std::string>{"description", kDescription[dialect]}));
    const Element& map = (*elements)[17];
    FUZZ_CHECK(map.attributes == (Attributes{{"in-pid", "-1"}, {"type", "-1"}}));
}

// Host and port may be any bytes: the framed request is still one request that
// an HTTP/1.1 server reads with exactly this body.
void CheckFraming(std::string_view host, std::string_view port, const std::string& body) {
    const std::string framed = kyr::FrameHttpRequest(host, port, body);
    kyr::sim::HttpRequestParser parser;
    const auto events = parser.feed(framed);
    FUZZ_CHECK(events.size() == 1);
    FUZZ_CHECK(parser.bufferedBytes() == 0);
    const auto* request = std::get_if<kyr::sim::HttpRequest>(&events.front());
    FUZZ_CHECK(request != nullptr);
    FUZZ_CHECK(request->method == "POST");
    FUZZ_CHECK(request->target == "/xmlrq");
    FUZZ_CHECK(request->version == "HTTP/1.1");
    FUZZ_CHECK(request->headers.size() == 8);
    FUZZ_CHECK(request->body == body);
    FUZZ_CHECK(request->raw() == framed);

    const auto clean = [](std::string_view text) {
        std::string kept;
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 0x20 && b != 0x7F) {
                kept += c;
            }
        }
        return TrimmedSpaces(kept);
    };
    std::string expectedHost = clean(host);
    if (expectedHost.empty()) {
        expectedHost = "127.0.0.1";
    }
    expectedHost += ":" + clean(port);
    FUZZ_CHECK(request->headers[4].first == "Host");
    FUZZ_CHECK(request->headers[4].second == expectedHost);
    FUZZ_CHECK(request->headers[7].first == "Content-Length");
    FUZZ_CHECK(request->headers[7].second == std::to_string(body.size()));
}

std::int16_t SelectorIndex(FuzzedDataProvider& provider, std::int16_t entries) {
    // Mostly one of the selector's own entries, now and then any 16-bit value.
    const auto pick = provider.ConsumeIntegral<std::uint8_t>();
    if (pick < 240) {
        return static_cast<std::int16_t>(pick % entries);
    }
    return provider.ConsumeIntegral<std::int16_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const auto text = [&provider] { return BoxText(provider.ConsumeRandomLengthString(120)); };

    const std::string user = text();
    const std::string password = text();
    kyr::SessionValues session;
    session.sessionId = text();
    session.managerId = text();
    session.farmerId = text();
    kyr::GroomIds ids;
    for (std::string* id : {&ids.inLine, &ids.inMux, &ids.inProgram, &ids.outLine, &ids.outMux,
                            &ids.outProgram, &ids.mirrorLine, &ids.mirrorMux, &ids.mirrorProgram}) {
        *id = text();
    }
    const std::string host = provider.ConsumeRandomLengthString(80);
    const std::string port = provider.ConsumeRandomLengthString(20);

    const std::int16_t firmware = SelectorIndex(provider, 6);
    const std::int16_t button = SelectorIndex(provider, 4);
    ids.mirrorEnabled = provider.ConsumeBool();
    const bool allOut = provider.ConsumeBool();
    kyr::LocalTime now{2024, 3, 5, 3, 9, 7, 3};
    if (provider.ConsumeBool()) {
        // The time stamp promises to cope with any field, in range or not.
        now = {provider.ConsumeIntegral<int>(), provider.ConsumeIntegral<int>(),
               provider.ConsumeIntegral<int>(), provider.ConsumeIntegral<int>(),
               provider.ConsumeIntegral<int>(), provider.ConsumeIntegral<int>(),
               provider.ConsumeIntegral<int>()};
    }

    CheckLogin(user, password, firmware, now);
    CheckLogout(session, firmware, now);
    CheckMuxUpdate(session, button, now);
    CheckGroom(ids, allOut, firmware, session, now);
    CheckFraming(host, port, kyr::BuildGroomRequest(ids, allOut, firmware, session, now));
    return 0;
}
