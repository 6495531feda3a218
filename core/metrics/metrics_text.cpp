#include "metrics/metrics_text.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <vector>

namespace kyr {
namespace {

// A label value escaped as the text formats want: backslash, quote, line feed.
std::string LabelValue(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string KindLabel(const std::string& kind) {
    return "kind=\"" + LabelValue(kind) + "\"";
}

void Family(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

using HistogramOf = LatencyHistogram KindMetrics::*;

// NAME_seconds as a histogram and NAME_max_seconds as a gauge, by kind.
void WriteHistogram(std::string& out, const RunMetrics& metrics, const std::string& name,
                    HistogramOf member, const char* help) {
    const std::string family = name + "_seconds";
    Family(out, family.c_str(), "histogram", help);
    for (const auto& [kind, m] : metrics.kinds) {
        const LatencyHistogram& h = m.*member;
        const std::string label = KindLabel(kind);
        std::uint64_t cumulative = 0;
        h.ForEachBucket([&](std::int64_t highest, std::uint64_t count) {
            cumulative += count;
            out += family + "_bucket{" + label + ",le=\"" +
                   MicrosAsSeconds(static_cast<std::uint64_t>(highest)) + "\"} " +
                   std::to_string(cumulative) + "\n";
        });
        out += family + "_bucket{" + label + ",le=\"+Inf\"} " + std::to_string(h.Count()) + "\n";
        out += family + "_sum{" + label + "} " + MicrosAsSeconds(h.SumMicros()) + "\n";
        out += family + "_count{" + label + "} " + std::to_string(h.Count()) + "\n";
    }
    const std::string max = name + "_max_seconds";
    Family(out, max.c_str(), "gauge", "The largest of those times, by kind.");
    for (const auto& [kind, m] : metrics.kinds) {
        out += max + "{" + KindLabel(kind) + "} " +
               MicrosAsSeconds(static_cast<std::uint64_t>((m.*member).MaxMicros())) + "\n";
    }
}

}  // namespace

std::string MicrosAsSeconds(std::uint64_t micros) {
    char text[40];
    std::snprintf(text, sizeof text, "%llu.%06llu",
                  static_cast<unsigned long long>(micros / 1'000'000),
                  static_cast<unsigned long long>(micros % 1'000'000));
    return text;
}

std::string WriteMetricsText(const RunMetrics& metrics) {
    std::string out;
    Family(out, "kyr_exchanges_total", "counter", "Requests sent, by kind.");
    for (const auto& [kind, m] : metrics.kinds) {
        out += "kyr_exchanges_total{" + KindLabel(kind) + "} " + std::to_string(m.latency.Count()) +
               "\n";
    }
    Family(out, "kyr_errors_total", "counter",
           "Requests that failed (no answer, closed, not HTTP), by kind.");
    for (const auto& [kind, m] : metrics.kinds) {
        out += "kyr_errors_total{" + KindLabel(kind) + "} " + std::to_string(m.errors) + "\n";
    }
    WriteHistogram(out, metrics, "kyr_latency", &KindMetrics::latency,
                   "Time from when a request was due to its whole answer, by kind.");
    WriteHistogram(out, metrics, "kyr_service", &KindMetrics::service,
                   "Time from writing a request to its whole answer, by kind.");
    out += "# EOF\n";
    return out;
}

namespace {

struct Sample {
    std::string name;
    std::map<std::string, std::string> labels;
    std::string value;
};

// NAME{LABEL="VALUE",...} VALUE, with the escapes LabelValue writes.
std::optional<Sample> ParseSample(std::string_view line) {
    Sample sample;
    std::size_t at = 0;
    while (at < line.size() && line[at] != '{' && line[at] != ' ') {
        sample.name += line[at++];
    }
    if (at < line.size() && line[at] == '{') {
        ++at;
        while (at < line.size() && line[at] != '}') {
            const std::size_t eq = line.find("=\"", at);
            if (eq == std::string_view::npos) {
                return std::nullopt;
            }
            const std::string key(line.substr(at, eq - at));
            std::string value;
            at = eq + 2;
            for (; at < line.size() && line[at] != '"'; ++at) {
                if (line[at] == '\\' && at + 1 < line.size()) {
                    ++at;
                    value += line[at] == 'n' ? '\n' : line[at];
                } else {
                    value += line[at];
                }
            }
            if (at >= line.size()) {
                return std::nullopt;
            }
            ++at;  // the closing quote
            if (at < line.size() && line[at] == ',') {
                ++at;
            }
            sample.labels[key] = value;
        }
        if (at >= line.size()) {
            return std::nullopt;
        }
        ++at;  // '}'
    }
    if (at >= line.size() || line[at] != ' ' || sample.name.empty()) {
        return std::nullopt;
    }
    sample.value = std::string(line.substr(at + 1));
    return sample;
}

std::optional<std::uint64_t> WholeNumber(std::string_view text) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return n;
}

// "0.001234" (at most six decimals) as whole microseconds.
std::optional<std::uint64_t> SecondsAsMicros(std::string_view text) {
    const std::size_t dot = text.find('.');
    const auto whole = WholeNumber(text.substr(0, dot));
    if (!whole) {
        return std::nullopt;
    }
    std::uint64_t micros = *whole * 1'000'000;
    if (dot != std::string_view::npos) {
        std::string decimals(text.substr(dot + 1));
        if (decimals.empty() || decimals.size() > 6) {
            return std::nullopt;
        }
        decimals.resize(6, '0');
        const auto fraction = WholeNumber(decimals);
        if (!fraction) {
            return std::nullopt;
        }
        micros += *fraction;
    }
    return micros;
}

// One kind's histogram as read, before it is checked and rebuilt.
struct HistogramLines {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> buckets;  // (le micros, cumulative)
    std::optional<std::uint64_t> infinite, count, sum, max;
};

std::string Line(std::size_t number, const std::string& what) {
    return "line " + std::to_string(number) + ": " + what;
}

}  // namespace

namespace {

// "kyr_latency_seconds_bucket" -> ("kyr_latency", "_bucket"): which histogram
// family a sample belongs to, and its part.
std::optional<std::pair<std::string, std::string>> HistogramPart(const std::string& name) {
    for (const char* family : {"kyr_latency", "kyr_service"}) {
        for (const char* part :
             {"_seconds_bucket", "_seconds_sum", "_seconds_count", "_max_seconds"}) {
            if (name == std::string(family) + part) {
                return std::make_pair(std::string(family), std::string(part));
            }
        }
    }
    return std::nullopt;
}

// A histogram rebuilt from its lines: each bucket's values at its top, then
// the sum and the largest value as written.
std::optional<std::string> Rebuild(const std::string& what, const HistogramLines& h,
                                   const std::uint64_t* exchanges, LatencyHistogram& out) {
    std::uint64_t before = 0, lastEdge = 0;
    for (const auto& [edge, cumulative] : h.buckets) {
        const auto [block, slot] = LatencyHistogram::BucketOf(static_cast<std::int64_t>(edge));
        if (LatencyHistogram::HighestInBucket(block, slot) != static_cast<std::int64_t>(edge) ||
            cumulative < before || (before > 0 && edge <= lastEdge)) {
            return what + ": the bucket le=" + MicrosAsSeconds(edge) + " is not one kyr writes";
        }
        out.Record(static_cast<std::int64_t>(edge), cumulative - before);
        before = cumulative;
        lastEdge = edge;
    }
    if (h.infinite.value_or(before) != before || h.count.value_or(before) != before ||
        (exchanges && !h.buckets.empty() && *exchanges != before)) {
        return what + ": the counts of its histogram do not add up";
    }
    out.SetSumAndMax(h.sum.value_or(out.SumMicros()),
                     h.max ? static_cast<std::int64_t>(*h.max) : out.MaxMicros());
    return std::nullopt;
}

}  // namespace

ParsedMetricsText ReadMetricsText(std::string_view text) {
    ParsedMetricsText parsed;
    std::map<std::pair<std::string, std::string>, HistogramLines> histograms;  // (family, kind)
    std::map<std::string, std::uint64_t> exchanges;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto sample = ParseSample(line);
        if (!sample || !sample->labels.count("kind")) {
            parsed.error = Line(number, "not a kyr metrics sample");
            return parsed;
        }
        const std::string& kind = sample->labels.at("kind");
        const auto part = HistogramPart(sample->name);
        const bool seconds =
            part && part->second != "_seconds_count" && part->second != "_seconds_bucket";
        const auto value = seconds ? SecondsAsMicros(sample->value) : WholeNumber(sample->value);
        if (!value) {
            parsed.error = Line(number, "the value '" + sample->value + "' is not a whole count");
            return parsed;
        }
        parsed.metrics.kinds[kind];
        if (sample->name == "kyr_exchanges_total") {
            exchanges[kind] = *value;
            continue;
        }
        if (sample->name == "kyr_errors_total") {
            parsed.metrics.kinds[kind].errors = *value;
            continue;
        }
        if (!part) {
            parsed.error = Line(number, "unknown sample " + sample->name);
            return parsed;
        }
        HistogramLines& h = histograms[{part->first, kind}];
        if (part->second == "_max_seconds") {
            h.max = *value;
        } else if (part->second == "_seconds_sum") {
            h.sum = *value;
        } else if (part->second == "_seconds_count") {
            h.count = *value;
        } else {
            const auto le = sample->labels.find("le");
            const auto edge =
                le == sample->labels.end() ? std::nullopt : SecondsAsMicros(le->second);
            if (le != sample->labels.end() && le->second == "+Inf") {
                h.infinite = *value;
            } else if (edge) {
                h.buckets.emplace_back(*edge, *value);
            } else {
                parsed.error = Line(number, "a bucket's bound is not a time in seconds");
                return parsed;
            }
        }
    }
    for (const auto& [key, h] : histograms) {
        const auto& [family, kind] = key;
        KindMetrics& m = parsed.metrics.kinds[kind];
        LatencyHistogram& into = family == "kyr_latency" ? m.latency : m.service;
        const auto found = exchanges.find(kind);
        const std::uint64_t* count = found == exchanges.end() ? nullptr : &found->second;
        if (auto error = Rebuild("kind " + kind, h, count, into)) {
            parsed.error = std::move(error);
            return parsed;
        }
    }
    return parsed;
}

}  // namespace kyr
