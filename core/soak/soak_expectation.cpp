#include "soak/soak_expectation.h"

#include <cstdio>
#include <string>
#include <vector>

#include "metrics/latency_summary.h"
#include "soak/soak_units.h"

namespace kyr {
namespace {

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') {
            ++at;
        }
        if (at > start) {
            words.push_back(text.substr(start, at - start));
        }
    }
    return words;
}

std::optional<double> QuantileOf(std::string_view word) {
    if (word == "p50")
        return 0.5;
    if (word == "p90")
        return 0.9;
    if (word == "p99")
        return 0.99;
    if (word == "p99.9")
        return 0.999;
    if (word == "max")
        return 1.0;
    return std::nullopt;
}

std::optional<double> Number(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
        text.find('.') != text.rfind('.')) {
        return std::nullopt;
    }
    return std::stod(std::string(text));
}

std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '\'';
    quoted.append(text);
    quoted += '\'';
    return quoted;
}

std::string Percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g%%", share);
    return text;
}

}  // namespace

ParsedSoakExpectation ParseSoakExpectation(std::string_view text) {
    ParsedSoakExpectation parsed;
    const std::vector<std::string_view> words = Words(text);
    if (words.empty() || (!QuantileOf(words[0]) && words[0] != "errors")) {
        return parsed;
    }
    const bool withKind = words.size() == 4;
    if ((words.size() != 3 && words.size() != 4) || words[words.size() - 2] != "<") {
        parsed.error = "write 'expect " + std::string(words[0]) + " [KIND] < LIMIT'";
        return parsed;
    }
    SoakExpectation e;
    e.kind = withKind ? std::string(words[1]) : std::string();
    const std::string_view limit = words.back();
    if (words[0] == "errors") {
        e.measure = SoakExpectation::Measure::Errors;
        e.percent = limit.ends_with('%');
        const auto value = Number(e.percent ? limit.substr(0, limit.size() - 1) : limit);
        if (!value || (e.percent && *value > 100)) {
            parsed.error = Quoted(limit) + " is not a count or a share like 0.1%";
            return parsed;
        }
        e.limit = *value;
    } else {
        e.percentile = std::string(words[0]);
        e.quantile = *QuantileOf(words[0]);
        const auto micros = ParseDurationMicros(limit);
        if (!micros) {
            parsed.error = Quoted(limit) + " is not a time like 5ms";
            return parsed;
        }
        e.limitMicros = *micros;
    }
    parsed.expectation = e;
    return parsed;
}

SoakVerdict CheckSoakExpectation(const SoakExpectation& e, const RunMetrics& metrics) {
    RunMetrics chosen;
    for (const auto& [kind, m] : metrics.kinds) {
        if (e.kind.empty() || kind == e.kind) {
            chosen.kinds[kind] = m;
        }
    }
    const std::string of = e.kind.empty() ? "all exchanges" : e.kind;
    KindMetrics all;
    for (const auto& [kind, m] : chosen.kinds) {
        all.latency.Merge(m.latency);
        all.errors += m.errors;
    }
    const std::uint64_t count = all.latency.Count();
    if (count == 0) {
        std::string none = "no ";
        none += e.kind.empty() ? "exchanges" : e.kind + " exchanges";
        none += " were made";
        return {false, none};
    }
    if (e.measure == SoakExpectation::Measure::Errors) {
        const double share = 100.0 * static_cast<double>(all.errors) / static_cast<double>(count);
        const bool passed = e.percent ? share < e.limit : static_cast<double>(all.errors) < e.limit;
        const std::string seen = "errors of " + of + " are " + Percent(share) + " (" +
                                 std::to_string(all.errors) + " of " + std::to_string(count) + ")";
        const std::string limit =
            e.percent ? Percent(e.limit) : std::to_string(static_cast<long long>(e.limit));
        return {passed, passed ? seen : seen + ", not under " + limit};
    }
    const std::int64_t value =
        e.quantile >= 1.0 ? all.latency.MaxMicros() : all.latency.ValueAt(e.quantile);
    const std::string seen = e.percentile + " of " + of + " is " + MillisText(value);
    const bool passed = value < e.limitMicros;
    return {passed, passed ? seen : seen + ", not under " + MillisText(e.limitMicros)};
}

}  // namespace kyr
