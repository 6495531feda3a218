#include "transcript/har_export.h"

#include <nlohmann/json.hpp>

#include <map>
#include <utility>

#include "text/text_encoding.h"
#include "text/visible_bytes.h"
#include "transcript/base64.h"
#include "transcript/exchanges.h"
#include "transcript/har_http.h"
#include "transcript/transcript_reader.h"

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

// The wall-clock time of each tx record, by connection and t_us: an
// exchange starts when its request was whole.
std::map<std::pair<std::uint64_t, std::int64_t>, std::string> TxTimes(
    const std::vector<Record>& records) {
    std::map<std::pair<std::uint64_t, std::int64_t>, std::string> times;
    for (const Record& r : records) {
        if (r.dir == Direction::Tx) {
            times.emplace(std::make_pair(r.conn, r.tUs), r.time);
        }
    }
    return times;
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

}  // namespace

std::string HarOfTranscriptText(std::string_view text, std::string_view tool,
                                HarExportStats& stats) {
    const TranscriptReadResult read = ParseTranscriptText(text, "transcript");
    Json entries = Json::array();
    Json lines = Json::array();
    if (read.ok) {
        for (std::size_t i = 0; i < read.transcript.segments.size(); ++i) {
            const TranscriptSegment& s = read.transcript.segments[i];
            const auto times = TxTimes(s.records);
            for (const Exchange& e : ExchangesOf(s.records)) {
                HttpHead head;
                if (e.request.empty() || !ParseHttpHead(e.request, head)) {
                    ++stats.notEntries;
                    continue;
                }
                const auto at = times.find({e.conn, e.requestTUs});
                entries.push_back(
                    Entry(e, head, s, i + 1, at == times.end() ? s.header.created : at->second));
                ++stats.entries;
            }
        }
        // Whole lines only: a last line cut short is no part of the transcript.
        std::size_t start = 0;
        for (std::size_t nl = text.find('\n'); nl != std::string_view::npos;
             nl = text.find('\n', start)) {
            lines.push_back(std::string(text.substr(start, nl - start)));
            start = nl + 1;
        }
        if (start < text.size() && !read.transcript.cutShort) {
            lines.push_back(std::string(text.substr(start)));
        }
    }
    const Json har{
        {"log",
         {{"version", "1.2"},
          {"creator", {{"name", "kyr export"}, {"version", std::string(tool)}}},
          {"entries", std::move(entries)},
          {"comment",
           "Written from a kyr transcript; log._kyr.lines holds the transcript's own lines, "
           "from which kyr import writes it back byte for byte."},
          {"_kyr",
           {{"format", 1},
            {"lines", std::move(lines)},
            {"lastLineEnds", text.empty() || text.back() == '\n' || read.transcript.cutShort}}}}}};
    return har.dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace kyr
