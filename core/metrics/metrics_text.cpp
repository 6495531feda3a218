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
    Family(out, "kyr_latency_seconds", "histogram",
           "Time from when a request was due to its whole answer, by kind.");
    for (const auto& [kind, m] : metrics.kinds) {
        const std::string label = KindLabel(kind);
        std::uint64_t cumulative = 0;
        m.latency.ForEachBucket([&](std::int64_t highest, std::uint64_t count) {
            cumulative += count;
            out += "kyr_latency_seconds_bucket{" + label + ",le=\"" +
                   MicrosAsSeconds(static_cast<std::uint64_t>(highest)) + "\"} " +
                   std::to_string(cumulative) + "\n";
        });
        out += "kyr_latency_seconds_bucket{" + label + ",le=\"+Inf\"} " +
               std::to_string(m.latency.Count()) + "\n";
        out += "kyr_latency_seconds_sum{" + label + "} " + MicrosAsSeconds(m.latency.SumMicros()) +
               "\n";
        out +=
            "kyr_latency_seconds_count{" + label + "} " + std::to_string(m.latency.Count()) + "\n";
    }
    Family(out, "kyr_latency_max_seconds", "gauge", "The largest latency, by kind.");
    for (const auto& [kind, m] : metrics.kinds) {
        out += "kyr_latency_max_seconds{" + KindLabel(kind) + "} " +
               MicrosAsSeconds(static_cast<std::uint64_t>(m.latency.MaxMicros())) + "\n";
    }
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
    std::optional<std::uint64_t> infinite, count, sum;
};

std::string Line(std::size_t number, const std::string& what) {
    return "line " + std::to_string(number) + ": " + what;
}

}  // namespace

ParsedMetricsText ReadMetricsText(std::string_view text) {
    ParsedMetricsText parsed;
    std::map<std::string, HistogramLines> histograms;
    std::map<std::string, std::uint64_t> exchanges, maxima;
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
        const bool seconds = sample->name == "kyr_latency_seconds_bucket" ||
                             sample->name == "kyr_latency_seconds_sum" ||
                             sample->name == "kyr_latency_max_seconds";
        const auto value = seconds ? SecondsAsMicros(sample->value) : WholeNumber(sample->value);
        if (!value) {
            parsed.error = Line(number, "the value '" + sample->value + "' is not a whole count");
            return parsed;
        }
        HistogramLines& h = histograms[kind];
        if (sample->name == "kyr_exchanges_total") {
            exchanges[kind] = *value;
        } else if (sample->name == "kyr_errors_total") {
            parsed.metrics.kinds[kind].errors = *value;
        } else if (sample->name == "kyr_latency_max_seconds") {
            maxima[kind] = *value;
        } else if (sample->name == "kyr_latency_seconds_sum") {
            h.sum = *value;
        } else if (sample->name == "kyr_latency_seconds_count") {
            h.count = *value;
        } else if (sample->name == "kyr_latency_seconds_bucket" && sample->labels.count("le")) {
            const std::string& le = sample->labels.at("le");
            const auto count = WholeNumber(sample->value);
            const auto edge = SecondsAsMicros(le);
            if (le == "+Inf" && count) {
                h.infinite = count;
            } else if (edge && count) {
                h.buckets.emplace_back(*edge, *count);
            } else {
                parsed.error = Line(number, "a bucket's bound or count is not whole");
                return parsed;
            }
        } else {
            parsed.error = Line(number, "unknown sample " + sample->name);
            return parsed;
        }
    }
    for (auto& [kind, h] : histograms) {
        KindMetrics& m = parsed.metrics.kinds[kind];
        std::uint64_t before = 0, lastEdge = 0;
        for (const auto& [edge, cumulative] : h.buckets) {
            const auto [block, slot] = LatencyHistogram::BucketOf(static_cast<std::int64_t>(edge));
            if (LatencyHistogram::HighestInBucket(block, slot) != static_cast<std::int64_t>(edge) ||
                cumulative < before || (before > 0 && edge <= lastEdge)) {
                parsed.error = "kind " + kind + ": the bucket le=" + MicrosAsSeconds(edge) +
                               " is not one kyr writes";
                return parsed;
            }
            m.latency.Record(static_cast<std::int64_t>(edge), cumulative - before);
            before = cumulative;
            lastEdge = edge;
        }
        const std::uint64_t total = h.infinite.value_or(before);
        if (total != before || h.count.value_or(before) != before ||
            (exchanges.count(kind) && exchanges[kind] != before)) {
            parsed.error = "kind " + kind + ": the counts of its histogram do not add up";
            return parsed;
        }
        // The buckets hold each value at its bucket's top: sum and max as written.
        const std::int64_t max =
            maxima.count(kind) ? static_cast<std::int64_t>(maxima[kind]) : m.latency.MaxMicros();
        m.latency.SetSumAndMax(h.sum.value_or(m.latency.SumMicros()), max);
    }
    return parsed;
}

}  // namespace kyr
