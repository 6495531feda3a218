#include "transcript/har_export.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "text/text_encoding.h"
#include "text/visible_bytes.h"
#include "transcript/base64.h"
#include "transcript/exchanges.h"
#include "transcript/har_http.h"
#include "transcript/transcript_reader.h"
#include "transcript/transcript_stream.h"

namespace kyr {
namespace {

using Json = nlohmann::ordered_json;

// HAR times are milliseconds, fractions allowed.
double Ms(std::int64_t us) {
    return static_cast<double>(us) / 1000.0;
}

// Header values are text; bytes that are not are shown by the one rule.
std::string Text(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : VisibleBytes(bytes);
}

Json Headers(const HttpHead& head) {
    Json list = Json::array();
    for (const auto& [name, value] : head.headers) {
        list.push_back(Json{{"name", Text(name)}, {"value", Text(value)}});
    }
    return list;
}

Json Request(const Exchange& e, const HttpHead& head, const std::string& device) {
    const std::string_view body = std::string_view(e.request).substr(head.size);
    std::string host = HeaderValue(head, "Host");
    if (host.empty()) {
        host = device;
    }
    Json post{{"mimeType", Text(HeaderValue(head, "Content-Type"))}};
    if (IsValidUtf8(body)) {
        post["text"] = std::string(body);
    } else {
        post["text"] = VisibleText(body);
        post["comment"] =
            "bytes that are not UTF-8 are shown as \\xNN; the exact bytes are in log._kyr";
    }
    return Json{
        {"method", Text(head.first)},      {"url", "http://" + Text(host) + Text(head.second)},
        {"httpVersion", Text(head.third)}, {"cookies", Json::array()},
        {"headers", Headers(head)},        {"queryString", Json::array()},
        {"postData", std::move(post)},     {"headersSize", head.size},
        {"bodySize", body.size()}};
}

Json Response(const std::string& answer) {
    HttpHead head;
    if (!ParseHttpHead(answer, head)) {
        // No answer, or no whole head: what HAR writes for a request that
        // got no response.
        return Json{
            {"status", 0},
            {"statusText", ""},
            {"httpVersion", ""},
            {"cookies", Json::array()},
            {"headers", Json::array()},
            {"content",
             {{"size", answer.size()},
              {"mimeType", ""},
              {"text", EncodeBase64(answer)},
              {"encoding", "base64"}}},
            {"redirectURL", ""},
            {"headersSize", -1},
            {"bodySize", -1},
            {"comment", answer.empty() ? "no answer" : "the answer has no whole HTTP head"}};
    }
    const std::string_view body = std::string_view(answer).substr(head.size);
    int status = 0;
    for (const char c : head.second) {
        status = c >= '0' && c <= '9' && status < 1000 ? status * 10 + (c - '0') : status;
    }
    Json content{{"size", body.size()}, {"mimeType", Text(HeaderValue(head, "Content-Type"))}};
    if (IsValidUtf8(body)) {
        content["text"] = std::string(body);
    } else {
        content["text"] = EncodeBase64(body);
        content["encoding"] = "base64";
    }
    return Json{{"status", status},
                {"statusText", Text(head.third)},
                {"httpVersion", Text(head.first)},
                {"cookies", Json::array()},
                {"headers", Headers(head)},
                {"content", std::move(content)},
                {"redirectURL", ""},
                {"headersSize", head.size},
                {"bodySize", body.size()}};
}

Json Entry(const Exchange& e, const HttpHead& head, const TranscriptSegment& s, std::size_t segment,
           const std::string& started) {
    const std::int64_t first = e.answer.empty() ? e.requestTUs : e.answer.front().tUs;
    const std::int64_t last = e.answer.empty() ? e.requestTUs : e.answer.back().tUs;
    Json pieces = Json::array();
    for (const Arrival& a : e.answer) {
        pieces.push_back(a.bytes.size());
    }
    return Json{{"startedDateTime", started},
                {"time", Ms(last - e.requestTUs)},
                {"request", Request(e, head, s.header.device)},
                {"response", Response(e.AnswerBytes())},
                {"cache", Json::object()},
                {"timings",
                 {{"send", 0}, {"wait", Ms(first - e.requestTUs)}, {"receive", Ms(last - first)}}},
                {"connection", std::to_string(segment) + "/" + std::to_string(e.conn)},
                {"_kyr",
                 {{"segment", segment},
                  {"conn", e.conn},
                  {"requestWhole", e.requestWhole},
                  {"answerPieces", std::move(pieces)}}}};
}

// "value" as the whole document's dump writes it `level` tabs deep.
std::string Indented(const Json& value, int level) {
    const std::string text = value.dump(1, '\t', false, Json::error_handler_t::replace);
    const std::string tabs(static_cast<std::size_t>(level), '\t');
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '\n') {
            out += tabs;
        }
    }
    return out;
}

// The log written piece by piece, in the layout a dump of the whole document
// has: entries as the exchanges complete, then the transcript's lines.
class HarWriter {
  public:
    explicit HarWriter(const HarSink& sink) : m_sink(sink) {}

    bool Put(std::string_view text) {
        m_ok = m_ok && m_sink(text);
        return m_ok;
    }
    void Begin(std::string_view tool) {
        const Json creator{{"name", "kyr export"}, {"version", std::string(tool)}};
        Put("{\n\t\"log\": {\n\t\t\"version\": \"1.2\",\n\t\t\"creator\": " + Indented(creator, 2) +
            ",\n\t\t\"entries\": [");
    }
    void Entry(const Json& entry) {
        Put((m_entries++ == 0 ? "\n\t\t\t" : ",\n\t\t\t") + Indented(entry, 3));
    }
    void EndEntries() {
        const Json comment =
            "Written from a kyr transcript; log._kyr.lines holds the transcript's own lines, "
            "from which kyr import writes it back byte for byte.";
        Put(std::string(m_entries == 0 ? "" : "\n\t\t") + "],\n\t\t\"comment\": " + comment.dump() +
            ",\n\t\t\"_kyr\": {\n\t\t\t\"format\": 1,\n\t\t\t\"lines\": [");
    }
    void Line(std::string_view line) {
        Put((m_lines++ == 0 ? "\n\t\t\t\t" : ",\n\t\t\t\t") +
            Json(std::string(line)).dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    void End(bool lastLineEnds) {
        Put(std::string(m_lines == 0 ? "" : "\n\t\t\t") + "],\n\t\t\t\"lastLineEnds\": " +
            (lastLineEnds ? "true" : "false") + "\n\t\t}\n\t}\n}\n");
    }
    bool Ok() const { return m_ok; }

  private:
    const HarSink& m_sink;
    bool m_ok = true;
    std::size_t m_entries = 0;
    std::size_t m_lines = 0;
};

// One segment's exchanges as entries, written as soon as the framer has them
// complete; the tx records' wall-clock times are kept only until then.
class SegmentEntries {
  public:
    SegmentEntries(HarWriter& out, HarExportStats& stats) : m_out(out), m_stats(stats) {}

    void Start(const TranscriptHeader& header, std::size_t segment) {
        Flush(m_framer.Finish());
        m_header = header;
        m_segment = segment;
        m_times.clear();
    }
    void Add(Record& r) {
        if (r.dir == Direction::Tx) {
            m_times.emplace(std::make_pair(r.conn, r.tUs), r.time);
        }
        m_framer.Add(std::move(r));
        Flush(m_framer.TakeReady());
    }
    void Finish() { Flush(m_framer.Finish()); }

  private:
    void Flush(std::vector<Exchange> exchanges) {
        for (const Exchange& e : exchanges) {
            Write(e);
        }
    }
    void Write(const Exchange& e) {
        const auto at = m_times.find({e.conn, e.requestTUs});
        const std::string started = at == m_times.end() ? m_header.created : at->second;
        // Times of this connection before this request are no longer asked for.
        for (auto it = m_times.lower_bound({e.conn, INT64_MIN});
             it != m_times.end() && it->first.first == e.conn && it->first.second < e.requestTUs;) {
            it = m_times.erase(it);
        }
        HttpHead head;
        if (e.request.empty() || !ParseHttpHead(e.request, head)) {
            ++m_stats.notEntries;
            return;
        }
        TranscriptSegment s;
        s.header = m_header;
        m_out.Entry(Entry(e, head, s, m_segment, started));
        ++m_stats.entries;
    }

    HarWriter& m_out;
    HarExportStats& m_stats;
    ExchangeFramer m_framer;
    TranscriptHeader m_header;
    std::size_t m_segment = 0;
    std::map<std::pair<std::uint64_t, std::int64_t>, std::string> m_times;
};

// Pass 2: the whole lines of the transcript as they are in the file.
class LineReader {
  public:
    virtual ~LineReader() = default;
    // The next piece up to a line end (`ended`) or the file's end; false at the end.
    virtual bool Next(std::string& line, bool& ended, std::string& error) = 0;
};

class TextLines : public LineReader {
  public:
    explicit TextLines(std::string_view text) : m_text(text) {}
    bool Next(std::string& line, bool& ended, std::string&) override {
        if (m_text.empty()) {
            return false;
        }
        const std::size_t nl = m_text.find('\n');
        ended = nl != std::string_view::npos;
        line.assign(m_text.substr(0, ended ? nl : m_text.size()));
        m_text.remove_prefix(ended ? nl + 1 : m_text.size());
        return true;
    }

  private:
    std::string_view m_text;
};

class FileLines : public LineReader {
  public:
    explicit FileLines(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {}
    ~FileLines() override {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }
    FileLines(const FileLines&) = delete;
    FileLines& operator=(const FileLines&) = delete;

    bool Next(std::string& line, bool& ended, std::string& error) override {
        line.clear();
        if (m_file == nullptr) {
            error = std::strerror(errno);
            return false;
        }
        for (;;) {
            if (m_at == m_end) {
                m_at = 0;
                m_end = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
                if (m_end == 0) {
                    if (std::ferror(m_file)) {
                        error = std::strerror(errno);
                    }
                    ended = false;
                    return !line.empty();
                }
            }
            const char* from = m_buffer.data() + m_at;
            const void* nl = std::memchr(from, '\n', m_end - m_at);
            if (nl != nullptr) {
                const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - from);
                line.append(from, n);
                m_at += n + 1;
                ended = true;
                return true;
            }
            line.append(from, m_end - m_at);
            m_at = m_end;
        }
    }

  private:
    std::FILE* m_file;
    std::array<char, 1 << 20> m_buffer{};
    std::size_t m_at = 0;
    std::size_t m_end = 0;
};

HarExportResult Export(TranscriptStream& stream, LineReader& lines, std::string_view tool,
                       const HarSink& sink) {
    HarExportResult result;
    HarWriter out(sink);
    out.Begin(tool);
    SegmentEntries entries(out, result.stats);
    for (;;) {
        const TranscriptStream::Item item = stream.Next();
        if (item == TranscriptStream::Item::Error) {
            result.error = stream.Error().Text();
            return result;
        }
        if (item == TranscriptStream::Item::End) {
            break;
        }
        if (item == TranscriptStream::Item::Header) {
            entries.Start(stream.SegmentHeader(), stream.SegmentNumber());
        } else {
            entries.Add(stream.Current());
        }
        if (!out.Ok()) {
            result.error = "cannot write the HAR";
            return result;
        }
    }
    entries.Finish();
    result.cutShort = stream.CutShort();
    out.EndEntries();
    // Whole lines only: a last line cut short is no part of the transcript.
    std::string line;
    bool ended = false;
    bool lastEnded = true;
    std::string error;
    while (lines.Next(line, ended, error)) {
        if (ended || !result.cutShort) {
            out.Line(line);
        }
        lastEnded = ended;
    }
    if (!error.empty()) {
        result.error = "cannot read the transcript again: " + error;
        return result;
    }
    out.End(lastEnded || result.cutShort);
    result.ok = out.Ok();
    if (!result.ok) {
        result.error = "cannot write the HAR";
    }
    return result;
}

}  // namespace

HarExportResult WriteHarOfTranscriptFile(const std::string& path, const TranscriptLimits& limits,
                                         std::string_view tool, const HarSink& sink) {
    TranscriptStream stream(limits);
    if (!stream.Open(path)) {
        HarExportResult failed;
        failed.error = stream.Error().Text();
        return failed;
    }
    FileLines lines(path);
    return Export(stream, lines, tool, sink);
}

std::string HarOfTranscriptText(std::string_view text, std::string_view tool,
                                HarExportStats& stats) {
    TranscriptStream stream;
    stream.OpenText(text, "transcript");
    TextLines lines(text);
    std::string har;
    const HarExportResult r = Export(stream, lines, tool, [&har](std::string_view piece) {
        har.append(piece);
        return true;
    });
    stats = r.stats;
    return har;
}

}  // namespace kyr
