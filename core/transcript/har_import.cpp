#include "transcript/har_import.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "text/text_encoding.h"
#include "transcript/base64.h"
#include "transcript/iso_time.h"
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

// The longest an entry's timings may say its answer took: a day.
constexpr double kMostAnswerMs = 24.0 * 3600 * 1000;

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

// The bytes of the rebuilt requests and answers, in a file of their own until
// the records are in time order: memory holds only where each one is.
class Spool {
  public:
    Spool() : m_file(std::tmpfile()) {}
    ~Spool() {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // Where `bytes` went; false when the file cannot hold them.
    bool Put(const std::string& bytes, std::uint64_t& at) {
        at = m_size;
        if (m_file == nullptr || std::fseek(m_file, 0, SEEK_END) != 0 ||
            std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
            return false;
        }
        m_size += bytes.size();
        return true;
    }
    bool Get(std::uint64_t at, std::size_t size, std::string& bytes) {
        bytes.resize(size);
        return m_file != nullptr && std::fseek(m_file, static_cast<long>(at), SEEK_SET) == 0 &&
               std::fread(bytes.data(), 1, size, m_file) == size;
    }

  private:
    std::FILE* m_file;
    std::uint64_t m_size = 0;
};

struct Built {
    std::int64_t us = 0;
    std::uint64_t conn = 0;
    Direction dir = Direction::Event;
    std::uint64_t at = 0;  // tx, rx: the bytes in the spool
    std::size_t size = 0;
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
                std::vector<std::string>& order, Guesses& g, Spool& spool, std::string& error) {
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
    // A HAR need not list its entries in time order: the segment starts at
    // the earliest, so no record's t_us is below zero.
    d.firstUs = std::min(d.firstUs, *started);
    std::string connName = StringAt(e, "connection");
    if (connName.empty()) {
        g.Note("entries without \"connection\" taken as one connection per device");
    }
    auto [c, newConn] = d.conns.try_emplace(connName, d.conns.size() + 1);
    const std::uint64_t conn = c->second;
    const std::size_t base = d.records.size();
    if (newConn) {
        d.records.push_back({*started, conn, Direction::Event, 0, 0, "connect", base});
        d.records.push_back({*started, conn, Direction::Event, 0, 0, "connected", base + 1});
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
    std::uint64_t txAt = 0;
    if (!spool.Put(tx, txAt)) {
        error = where + "the rebuilt request cannot be written to a temporary file";
        return false;
    }
    d.records.push_back({sentUs, conn, Direction::Tx, txAt, tx.size(), {}, d.records.size()});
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
    // A day is more than any answer takes; beyond it the sum could overflow.
    const double tookMs = sendMs + waitMs + receiveMs;
    if (!(tookMs <= kMostAnswerMs)) {
        error = where + "the timings add up to more than a day";
        return false;
    }
    const std::int64_t answerUs = sentUs + static_cast<std::int64_t>(tookMs * 1000.0);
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
    if (NumberAt(*response, "status") > 999) {
        error = where + "response.status is not an HTTP status (100 to 999)";
        return false;
    }
    const auto status = static_cast<long long>(NumberAt(*response, "status"));
    std::string rx = Version(*response, g) + " " + std::to_string(status) + " " +
                     StringAt(*response, "statusText") + "\r\n" +
                     HeadFields(*response, content.size(), true, g) + "\r\n" + content;
    std::uint64_t rxAt = 0;
    if (!spool.Put(rx, rxAt)) {
        error = where + "the rebuilt answer cannot be written to a temporary file";
        return false;
    }
    d.records.push_back({answerUs, conn, Direction::Rx, rxAt, rx.size(), {}, d.records.size()});
    return true;
}

// One device's segment, line by line; false when the sink or the spool fails.
bool WriteSegment(const std::string& device, Device& d, const std::string& tool, Spool& spool,
                  const HarLineSink& sink) {
    for (const auto& [conn, last] : d.lastUs) {
        d.records.push_back({last, conn, Direction::Event, 0, 0, "closed", d.records.size()});
    }
    std::stable_sort(d.records.begin(), d.records.end(),
                     [](const Built& a, const Built& b) { return a.us < b.us; });
    const TranscriptHeader h{1, IsoUtcMs(d.firstUs / 1000), tool, device};
    const auto put = [&sink](const std::string& line) {  // a line with its end
        return sink(std::string_view(line).substr(0, line.size() - 1), true);
    };
    if (!put(HeaderLine(h))) {
        return false;
    }
    std::uint64_t seq = 0;
    Record r;
    for (const Built& b : d.records) {
        r.seq = ++seq;
        r.tUs = b.us - d.firstUs;
        r.time = IsoUtcMs(b.us / 1000);
        r.conn = b.conn;
        r.dir = b.dir;
        r.event = b.event;
        r.data.clear();
        if (b.dir != Direction::Event && !spool.Get(b.at, b.size, r.data)) {
            return false;
        }
        if (!put(RecordLine(r))) {
            return false;
        }
    }
    d.records = {};
    return true;
}

// Where a value sits in the log, as far as the import cares.
enum class Role { Root, Log, Entries, Entry, Kyr, KyrLines, Creator, Other };

// What the first reading of the log found.
struct Survey {
    bool log = false;
    bool entries = false;
    std::size_t entryCount = 0;
    std::size_t firstNonObject = 0;  // entry number (from 1) of the first one that is no object
    bool kyr = false;
    bool linesFound = false;
    std::size_t lineCount = 0;
    bool linesBad = false;
    bool lastLineEnds = true;
    std::string creatorName;
    std::string creatorVersion;
};

// An entry's JSON, built from the parser's events.
class EntryBuilder {
  public:
    void Value(Json v) {
        if (m_stack.empty()) {
            m_root = std::move(v);
        } else if (m_stack.back()->is_array()) {
            m_stack.back()->push_back(std::move(v));
        } else {
            (*m_stack.back())[m_key] = std::move(v);
        }
    }
    void Open(Json container) {
        Json* at = nullptr;
        if (m_stack.empty()) {
            m_root = std::move(container);
            at = &m_root;
        } else if (m_stack.back()->is_array()) {
            m_stack.back()->push_back(std::move(container));
            at = &m_stack.back()->back();
        } else {
            at = &((*m_stack.back())[m_key] = std::move(container));
        }
        m_stack.push_back(at);
    }
    // True when the entry is whole.
    bool Close() {
        m_stack.pop_back();
        return m_stack.empty();
    }
    void Key(std::string key) { m_key = std::move(key); }
    Json Take() { return std::exchange(m_root, Json()); }

  private:
    Json m_root;
    std::vector<Json*> m_stack;
    std::string m_key;
};

// The parser's events, read twice: first to survey the log, then to write
// the transcript: the log's own lines, or the entries rebuilt one at a time.
class HarEvents : public nlohmann::json_sax<Json> {
  public:
    enum class Pass { Survey, OwnLines, Entries };

    HarEvents(Pass pass, Survey& survey, const HarLineSink& sink, std::string& error)
        : m_pass(pass), m_survey(survey), m_sink(sink), m_error(error) {}

    std::function<bool(Json, std::size_t)> onEntry;  // the Entries pass: false stops

    bool null() override { return Scalar(Json()); }
    bool boolean(bool v) override { return Scalar(Json(v)); }
    bool number_integer(number_integer_t v) override { return Scalar(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Scalar(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return Scalar(Json(v)); }
    bool binary(binary_t&) override { return Scalar(Json()); }
    bool string(string_t& v) override {
        if (m_building) {
            m_entry.Value(Json(std::move(v)));
            return true;
        }
        const Place p = Here();
        if (p.parent == Role::KyrLines) {
            ++m_lineNumber;
            if (m_pass == Pass::Survey) {
                ++m_survey.lineCount;
            } else if (m_pass == Pass::OwnLines) {
                const bool last = m_lineNumber == m_survey.lineCount;
                if (!m_sink(v, !last || m_survey.lastLineEnds)) {
                    m_error = "the transcript cannot be written";
                    return false;
                }
            }
            Counted();
            return true;
        }
        if (p.parent == Role::Creator && m_pass == Pass::Survey && p.key == "name") {
            m_survey.creatorName = v;
        } else if (p.parent == Role::Creator && m_pass == Pass::Survey && p.key == "version") {
            m_survey.creatorVersion = v;
        }
        return Scalar(Json(std::move(v)));
    }
    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& k) override {
        if (m_building) {
            m_entry.Key(k);
        }
        m_frames.back().key = std::move(k);
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        if (m_error.empty()) {
            m_error = position <= 1
                          ? "not a HAR file: not a JSON object"
                          : "not a HAR file: broken JSON at byte " + std::to_string(position);
        }
        return false;
    }

  private:
    struct Frame {
        Role role = Role::Other;
        bool object = false;
        std::string key;
        std::size_t count = 0;  // elements of an array so far
    };
    struct Place {
        Role role = Role::Other;    // of a container opened here
        Role parent = Role::Other;  // of the container it is in
        std::string key;            // its key, in an object
        std::size_t index = 0;      // its number from 1, in an array
    };

    Place Here() const {
        if (m_frames.empty()) {
            return Place{Role::Root, Role::Other, {}, 0};
        }
        const Frame& f = m_frames.back();
        Place p{Role::Other, f.role, f.object ? f.key : std::string(), f.count + 1};
        return p;
    }
    // One more value read in the array (if it is one) being read.
    void Counted() {
        if (!m_frames.empty() && !m_frames.back().object) {
            ++m_frames.back().count;
        }
    }
    bool NotAnObject() {
        m_error = "not a HAR file: not a JSON object";
        return false;
    }

    bool Scalar(Json v) {
        if (m_building) {
            m_entry.Value(std::move(v));
            return true;
        }
        const Place p = Here();
        if (p.role == Role::Root) {
            return NotAnObject();
        }
        if (p.parent == Role::KyrLines) {
            m_survey.linesBad = true;
        } else if (p.parent == Role::Kyr && p.key == "lastLineEnds" && v.is_boolean() &&
                   m_pass == Pass::Survey) {
            m_survey.lastLineEnds = v.get<bool>();
        } else if (p.parent == Role::Entries && m_pass == Pass::Survey) {
            ++m_survey.entryCount;
            if (m_survey.firstNonObject == 0) {
                m_survey.firstNonObject = p.index;
            }
        }
        Counted();
        return true;
    }

    Role RoleOf(const Place& p, bool object) const {
        if (p.role == Role::Root) {
            return Role::Root;
        }
        if (p.parent == Role::Root && p.key == "log" && object) {
            return Role::Log;
        }
        if (p.parent == Role::Log && p.key == "entries" && !object) {
            return Role::Entries;
        }
        if (p.parent == Role::Log && p.key == "_kyr" && object) {
            return Role::Kyr;
        }
        if (p.parent == Role::Log && p.key == "creator" && object) {
            return Role::Creator;
        }
        if (p.parent == Role::Kyr && p.key == "lines" && !object) {
            return Role::KyrLines;
        }
        if (p.parent == Role::Entries && object) {
            return Role::Entry;
        }
        return Role::Other;
    }

    bool Open(bool object) {
        if (m_frames.size() >= static_cast<std::size_t>(kMaxDepth)) {
            m_error = "not a HAR file: nested more than 64 levels deep";
            return false;
        }
        if (m_building) {
            m_entry.Open(object ? Json::object() : Json::array());
            m_frames.push_back(Frame{Role::Other, object, {}, 0});
            return true;
        }
        const Place p = Here();
        if (p.role == Role::Root && !object) {
            return NotAnObject();
        }
        const Role role = RoleOf(p, object);
        if (m_pass == Pass::Survey) {
            m_survey.log = m_survey.log || role == Role::Log;
            m_survey.entries = m_survey.entries || role == Role::Entries;
            m_survey.kyr = m_survey.kyr || role == Role::Kyr;
            m_survey.linesFound = m_survey.linesFound || role == Role::KyrLines;
            if (p.parent == Role::Entries) {
                ++m_survey.entryCount;
                if (!object && m_survey.firstNonObject == 0) {
                    m_survey.firstNonObject = p.index;
                }
            }
            if (p.parent == Role::KyrLines) {
                m_survey.linesBad = true;
            }
        }
        Counted();
        m_frames.push_back(Frame{role, object, {}, 0});
        if (role == Role::Entry && m_pass == Pass::Entries) {
            m_building = true;
            m_entryNumber = p.index;
            m_entry.Open(Json::object());
        }
        return true;
    }

    bool Close() {
        m_frames.pop_back();
        if (m_building && m_entry.Close()) {
            m_building = false;
            return onEntry(m_entry.Take(), m_entryNumber);
        }
        return true;
    }

    Pass m_pass;
    Survey& m_survey;
    const HarLineSink& m_sink;
    std::string& m_error;
    std::vector<Frame> m_frames;
    std::size_t m_lineNumber = 0;
    bool m_building = false;
    std::size_t m_entryNumber = 0;
    EntryBuilder m_entry;
};

// One reading of the HAR: a file from its start, or the text.
bool ReadEvents(const HarSource& source, HarEvents& events, std::string& error) {
    if (source.path.empty()) {
        std::string_view text = source.text;
        if (text.substr(0, 3) == "\xef\xbb\xbf") {
            text.remove_prefix(3);
        }
        return Json::sax_parse(text.begin(), text.end(), &events) && error.empty();
    }
    std::ifstream in;
    std::vector<char> buffer(std::size_t{1} << 20);
    in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    in.open(source.path, std::ios::binary);
    if (!in) {
        error = "cannot be read: " + std::string(std::strerror(errno));
        return false;
    }
    char bom[3] = {};
    if (!in.read(bom, 3) || std::string_view(bom, 3) != "\xef\xbb\xbf") {
        in.clear();
        in.seekg(0);
    }
    const bool parsed = Json::sax_parse(in, &events) && error.empty();
    if (in.bad() && error.empty()) {
        error = "read failed: " + std::string(std::strerror(errno));
        return false;
    }
    return parsed;
}

}  // namespace

HarImportResult ImportHar(const HarSource& source, std::string_view tool, const HarLineSink& sink) {
    HarImportResult result;
    Survey survey;
    {
        HarEvents events(HarEvents::Pass::Survey, survey, sink, result.error);
        if (!ReadEvents(source, events, result.error)) {
            if (result.error.empty()) {
                result.error = "not a HAR file: not a JSON object";
            }
            return result;
        }
    }
    if (!survey.log || !survey.entries) {
        result.error = "not a HAR file: no log.entries";
        return result;
    }
    result.entries = survey.entryCount;
    if (survey.kyr) {
        if (!survey.linesFound || survey.lineCount == 0) {
            result.error = "log._kyr has no lines";
            return result;
        }
        if (survey.linesBad) {
            result.error = "log._kyr.lines holds something that is not a line";
            return result;
        }
        HarEvents events(HarEvents::Pass::OwnLines, survey, sink, result.error);
        result.ok = ReadEvents(source, events, result.error);
        result.exact = result.ok;
        return result;
    }
    if (survey.firstNonObject != 0) {
        result.error = "entry " + std::to_string(survey.firstNonObject) + ": not an object";
        return result;
    }
    std::map<std::string, Device> devices;
    std::vector<std::string> order;
    Guesses g;
    Spool spool;
    HarEvents events(HarEvents::Pass::Entries, survey, sink, result.error);
    events.onEntry = [&](Json entry, std::size_t n) {
        return BuildEntry(entry, n, devices, order, g, spool, result.error);
    };
    if (!ReadEvents(source, events, result.error)) {
        if (result.error.empty()) {
            result.error = "not a HAR file: not a JSON object";
        }
        return result;
    }
    if (order.empty()) {
        result.error = "the HAR has no entries";
        return result;
    }
    const std::string creator = survey.creatorName.empty() && survey.creatorVersion.empty()
                                    ? std::string("another tool")
                                    : survey.creatorName + " " + survey.creatorVersion;
    const std::string header = std::string(tool) + " from a HAR by " + creator;
    for (const std::string& device : order) {
        if (!WriteSegment(device, devices[device], IsValidUtf8(header) ? header : std::string(tool),
                          spool, sink)) {
            result.error = "the transcript cannot be written";
            return result;
        }
    }
    result.segments = order.size();
    result.guesses.assign(g.lines.begin(), g.lines.end());
    result.ok = true;
    return result;
}

HarImportResult TranscriptOfHar(std::string_view har, std::string_view tool) {
    std::string text;
    const HarLineSink sink = [&text](std::string_view line, bool ended) {
        text.append(line);
        if (ended) {
            text += '\n';
        }
        return true;
    };
    HarImportResult result = ImportHar(HarSource{har, {}}, tool, sink);
    if (!result.ok) {
        return result;
    }
    const TranscriptReadResult read =
        ParseTranscriptText(text, result.exact ? "log._kyr.lines" : "import");
    if (!read.ok) {
        result.ok = false;
        result.error = result.exact ? read.error.Text()
                                    : "the transcript made from the HAR does not read back: " +
                                          read.error.Text();
        return result;
    }
    result.segments = read.transcript.segments.size();
    result.transcript = std::move(text);
    return result;
}

}  // namespace kyr
