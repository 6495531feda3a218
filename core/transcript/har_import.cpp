#include "transcript/har_import.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "text/text_encoding.h"
#include "transcript/base64.h"
#include "transcript/iso_time.h"
#include "transcript/json_depth.h"
#include "transcript/password_masker.h"
#include "transcript/record.h"
#include "transcript/transcript_line.h"
#include "transcript/transcript_reader.h"

namespace kyr {
namespace {

using Json = nlohmann::json;

// HAR logs are a few levels deep; a hostile file nested deeper is refused
// before the parser's recursion meets it.
constexpr int kMaxDepth = 64;

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// "2026-03-05T09:07:03.120Z" or "...+01:00": microseconds since 1970.
std::optional<std::int64_t> ParseIsoUs(const std::string& t) {
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    int used = 0;
    // %u takes a sign too ("-001" is 4294967295): every field is range-checked.
    if (std::sscanf(t.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
        y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) {
        return std::nullopt;
    }
    std::size_t at = static_cast<std::size_t>(used);
    std::int64_t us = 0;
    if (at < t.size() && t[at] == '.') {
        std::int64_t scale = 100000;
        for (++at; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at) {
            us += (t[at] - '0') * scale;
            scale /= 10;
        }
    }
    std::int64_t offsetS = 0;
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
        unsigned oh = 0, om = 0;
        if (std::sscanf(t.c_str() + at + 1, "%2u:%2u", &oh, &om) != 2 || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offsetS = (t[at] == '+' ? 1 : -1) * static_cast<std::int64_t>(oh * 3600 + om * 60);
    } else if (at >= t.size() || t[at] != 'Z') {
        return std::nullopt;
    }
    const std::int64_t secs = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offsetS;
    return secs * 1000000 + us;
}

std::string StringAt(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double NumberAt(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : -1;
}

struct Guesses {
    std::set<std::string> lines;
    void Note(std::string s) { lines.insert(std::move(s)); }
};

// The head's fields, without those that no longer hold for the bytes as
// written here, and Content-Length set from the body.
std::string HeadFields(const Json& message, std::size_t bodySize, bool answer, Guesses& g) {
    std::string out;
    bool lengthSeen = false;
    const auto headers = message.find("headers");
    if (headers != message.end() && headers->is_array()) {
        for (const Json& h : *headers) {
            std::string name = StringAt(h, "name");
            std::string value = StringAt(h, "value");
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (name.empty() || name.front() == ':') {
                continue;  // HTTP/2 pseudo-headers
            }
            if (answer && (lower == "content-encoding" || lower == "transfer-encoding")) {
                g.Note(
                    "answers' Content-Encoding and Transfer-Encoding left out: a HAR holds "
                    "the decoded body");
                continue;
            }
            if (lower == "content-length") {
                lengthSeen = true;
                if (value != std::to_string(bodySize)) {
                    g.Note("Content-Length set from the body where the HAR's did not match it");
                    value = std::to_string(bodySize);
                }
            }
            out += name + ": " + value + "\r\n";
        }
    }
    if (!lengthSeen && (bodySize > 0 || !answer)) {
        g.Note("Content-Length added where the HAR had none");
        out += "Content-Length: " + std::to_string(bodySize) + "\r\n";
    }
    return out;
}

std::string Version(const Json& message, Guesses& g) {
    const std::string v = StringAt(message, "httpVersion");
    if (v == "HTTP/1.1" || v == "HTTP/1.0") {
        return v;
    }
    g.Note("HTTP version \"" + v + "\" written as HTTP/1.1");
    return "HTTP/1.1";
}

struct Url {
    std::string device;  // host:port
    std::string target;  // path and query
};

std::optional<Url> ParseUrl(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t pathAt = url.find('/', scheme + 3);
    std::string authority = url.substr(
        scheme + 3, pathAt == std::string::npos ? std::string::npos : pathAt - scheme - 3);
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
        authority = authority.substr(at + 1);  // never keep credentials
    }
    if (authority.empty()) {
        return std::nullopt;
    }
    const bool hasPort = authority.back() != ']' && authority.rfind(':') != std::string::npos &&
                         (authority.front() != '[' || authority.rfind(']') < authority.rfind(':'));
    if (!hasPort) {
        authority += url.compare(0, 6, "https:") == 0 ? ":443" : ":80";
    }
    return Url{authority, pathAt == std::string::npos ? "/" : url.substr(pathAt)};
}

struct Built {
    std::int64_t us = 0;
    std::uint64_t conn = 0;
    Direction dir = Direction::Event;
    std::string data;
    std::string event;
    std::size_t order = 0;
};

struct Device {
    std::vector<Built> records;
    std::map<std::string, std::uint64_t> conns;
    std::int64_t firstUs = 0;
    std::map<std::uint64_t, std::int64_t> lastUs;
};

bool BuildEntry(const Json& e, std::size_t n, std::map<std::string, Device>& devices,
                std::vector<std::string>& order, Guesses& g, std::string& error) {
    const std::string where = "entry " + std::to_string(n) + ": ";
    const auto request = e.find("request");
    const auto response = e.find("response");
    if (request == e.end() || !request->is_object()) {
        error = where + "no request";
        return false;
    }
    const auto started = ParseIsoUs(StringAt(e, "startedDateTime"));
    if (!started) {
        error = where + "startedDateTime is not an ISO 8601 time";
        return false;
    }
    const auto url = ParseUrl(StringAt(*request, "url"));
    if (!url) {
        error = where + "request.url is not an absolute URL";
        return false;
    }
    std::string body;
    if (const auto post = request->find("postData"); post != request->end() && post->is_object()) {
        body = StringAt(*post, "text");
    }
    const std::string method =
        StringAt(*request, "method").empty() ? std::string("POST") : StringAt(*request, "method");
    std::string tx = method + " " + url->target + " " + Version(*request, g) + "\r\n" +
                     HeadFields(*request, body.size(), false, g) + "\r\n" + body;
    tx = MaskPasswordValues(tx).bytes;

    auto [it, fresh] = devices.try_emplace(url->device);
    Device& d = it->second;
    if (fresh) {
        order.push_back(url->device);
        d.firstUs = *started;
    }
    std::string connName = StringAt(e, "connection");
    if (connName.empty()) {
        g.Note("entries without \"connection\" taken as one connection per device");
    }
    auto [c, newConn] = d.conns.try_emplace(connName, d.conns.size() + 1);
    const std::uint64_t conn = c->second;
    const std::size_t base = d.records.size();
    if (newConn) {
        d.records.push_back({*started, conn, Direction::Event, {}, "connect", base});
        d.records.push_back({*started, conn, Direction::Event, {}, "connected", base + 1});
    }
    // HAR times are often whole milliseconds: a request that seems to start
    // before the answer to the one before it on its connection is put after
    // that answer, as a client that waits for each answer sent it.
    std::int64_t sentUs = *started;
    if (const auto last = d.lastUs.find(conn); last != d.lastUs.end() && last->second > sentUs) {
        g.Note(
            "requests that seemed to start before the answer before them on their "
            "connection put after it");
        sentUs = last->second;
    }
    d.records.push_back({sentUs, conn, Direction::Tx, std::move(tx), {}, d.records.size()});
    double sendMs = 0;
    double waitMs = 0;
    double receiveMs = 0;
    if (const auto t = e.find("timings"); t != e.end() && t->is_object()) {
        sendMs = std::max(0.0, NumberAt(*t, "send"));
        waitMs = std::max(0.0, NumberAt(*t, "wait"));
        receiveMs = std::max(0.0, NumberAt(*t, "receive"));
    } else {
        g.Note("entries without timings answered at startedDateTime plus their time");
        waitMs = std::max(0.0, NumberAt(e, "time"));
    }
    const std::int64_t answerUs =
        sentUs + static_cast<std::int64_t>((sendMs + waitMs + receiveMs) * 1000.0);
    d.lastUs[conn] = std::max(d.lastUs[conn], answerUs);
    if (response == e.end() || !response->is_object() || NumberAt(*response, "status") <= 0) {
        return true;  // no answer
    }
    std::string content;
    if (const auto ct = response->find("content"); ct != response->end() && ct->is_object()) {
        content = StringAt(*ct, "text");
        if (StringAt(*ct, "encoding") == "base64") {
            const auto bytes = DecodeBase64(content);
            if (!bytes) {
                error = where + "response.content.text is not base64";
                return false;
            }
            content = *bytes;
        }
    }
    const auto status = static_cast<long long>(NumberAt(*response, "status"));
    std::string rx = Version(*response, g) + " " + std::to_string(status) + " " +
                     StringAt(*response, "statusText") + "\r\n" +
                     HeadFields(*response, content.size(), true, g) + "\r\n" + content;
    d.records.push_back({answerUs, conn, Direction::Rx, std::move(rx), {}, d.records.size()});
    return true;
}

std::string SegmentText(const std::string& device, Device& d, const std::string& tool) {
    for (const auto& [conn, last] : d.lastUs) {
        d.records.push_back({last, conn, Direction::Event, {}, "closed", d.records.size()});
    }
    std::stable_sort(d.records.begin(), d.records.end(),
                     [](const Built& a, const Built& b) { return a.us < b.us; });
    const TranscriptHeader h{1, IsoUtcMs(d.firstUs / 1000), tool, device};
    std::string text = HeaderLine(h);
    std::uint64_t seq = 0;
    for (const Built& b : d.records) {
        Record r;
        r.seq = ++seq;
        r.tUs = b.us - d.firstUs;
        r.time = IsoUtcMs(b.us / 1000);
        r.conn = b.conn;
        r.dir = b.dir;
        r.data = b.data;
        r.event = b.event;
        text += RecordLine(r);
    }
    return text;
}

// A log written by kyr export: its transcript lines, back as they were.
bool FromOwnLines(const Json& kyr, HarImportResult& result) {
    const auto lines = kyr.find("lines");
    if (lines == kyr.end() || !lines->is_array() || lines->empty()) {
        result.error = "log._kyr has no lines";
        return false;
    }
    std::string text;
    for (const Json& l : *lines) {
        if (!l.is_string()) {
            result.error = "log._kyr.lines holds something that is not a line";
            return false;
        }
        text += l.get<std::string>();
        text += '\n';
    }
    const auto ends = kyr.find("lastLineEnds");
    if (ends != kyr.end() && ends->is_boolean() && !ends->get<bool>()) {
        text.pop_back();
    }
    const TranscriptReadResult read = ParseTranscriptText(text, "log._kyr.lines");
    if (!read.ok) {
        result.error = read.error.Text();
        return false;
    }
    result.transcript = std::move(text);
    result.exact = true;
    result.segments = read.transcript.segments.size();
    return true;
}

}  // namespace

HarImportResult TranscriptOfHar(std::string_view har, std::string_view tool) {
    HarImportResult result;
    if (!JsonNestingWithin(har, kMaxDepth)) {
        result.error = "not a HAR file: nested more than 64 levels deep";
        return result;
    }
    const Json j = Json::parse(har.begin(), har.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        result.error = "not a HAR file: not a JSON object";
        return result;
    }
    const auto log = j.find("log");
    const auto entries = log == j.end() || !log->is_object() ? log : log->find("entries");
    if (log == j.end() || !log->is_object() || entries == log->end() || !entries->is_array()) {
        result.error = "not a HAR file: no log.entries";
        return result;
    }
    result.entries = entries->size();
    if (const auto kyr = log->find("_kyr"); kyr != log->end() && kyr->is_object()) {
        result.ok = FromOwnLines(*kyr, result);
        return result;
    }
    std::string creator = "another tool";
    if (const auto c = log->find("creator"); c != log->end() && c->is_object()) {
        creator = StringAt(*c, "name") + " " + StringAt(*c, "version");
    }
    std::vector<const Json*> sorted;
    for (const Json& e : *entries) {
        if (!e.is_object()) {
            result.error = "entry " + std::to_string(sorted.size() + 1) + ": not an object";
            return result;
        }
        sorted.push_back(&e);
    }
    std::map<std::string, Device> devices;
    std::vector<std::string> order;
    Guesses g;
    for (std::size_t n = 0; n < sorted.size(); ++n) {
        if (!BuildEntry(*sorted[n], n + 1, devices, order, g, result.error)) {
            return result;
        }
    }
    if (order.empty()) {
        result.error = "the HAR has no entries";
        return result;
    }
    const std::string header = std::string(tool) + " from a HAR by " + creator;
    for (const std::string& device : order) {
        result.transcript +=
            SegmentText(device, devices[device], IsValidUtf8(header) ? header : std::string(tool));
    }
    result.segments = order.size();
    result.guesses.assign(g.lines.begin(), g.lines.end());
    const TranscriptReadResult check = ParseTranscriptText(result.transcript, "import");
    result.ok = check.ok;
    if (!check.ok) {
        result.error = "the transcript made from the HAR does not read back: " + check.error.Text();
    }
    return result;
}

}  // namespace kyr
