// The simulator's HTTP request framing: any bytes, cut into any pieces, never
// crash it, and the pieces do not change what it makes of them.
//
// Input layout: the bytes of the connection, then five bytes at the end
// (libFuzzer's FuzzedDataProvider takes numbers from there): the limits to
// use, and a seed for the sizes of the pieces.
//
// One piece or many: the same requests and errors, in the same order, up to
// the first error that loses the framing. Such an error throws away what is
// buffered at that moment, which depends on the pieces by design (in one piece
// that is everything after it, so nothing follows it there); the pieces then
// give the same error with a part of those bytes, and may go on.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "sim/http_request_check.h"
#include "sim/http_request_parser.h"

namespace {

using kyr::sim::HttpFramingError;
using kyr::sim::HttpParseEvent;
using kyr::sim::HttpParserLimits;
using kyr::sim::HttpRequest;
using kyr::sim::HttpRequestParser;

struct Run {
    std::vector<HttpParseEvent> events;
    std::size_t bufferedAfter = 0;
};

// Feeds the stream in pieces whose sizes come from a small generator (size 0:
// all in one piece; 1: byte by byte).
Run Feed(std::string_view stream, const HttpParserLimits& limits, std::uint32_t seed,
         std::size_t largestPiece) {
    HttpRequestParser parser(limits);
    Run run;
    std::uint32_t state = seed | 1u;
    while (!stream.empty()) {
        std::size_t piece = stream.size();
        if (largestPiece > 0) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            piece = std::min<std::size_t>(stream.size(), 1 + state % largestPiece);
        }
        auto got = parser.feed(stream.substr(0, piece));
        // A request's bytes never stay buffered beyond what the limits allow.
        FUZZ_CHECK(parser.bufferedBytes() <= limits.maxHeadBytes + limits.maxBodyBytes + piece);
        for (auto& event : got) {
            run.events.push_back(std::move(event));
        }
        stream.remove_prefix(piece);
    }
    // An empty feed changes nothing.
    FUZZ_CHECK(parser.feed({}).empty());
    run.bufferedAfter = parser.bufferedBytes();
    return run;
}

bool LosesFraming(const HttpParseEvent& event) {
    const auto* error = std::get_if<HttpFramingError>(&event);
    // A too-large body is skipped by its declared length: the framing holds.
    return error != nullptr && error->reason.find("request body is larger") == std::string::npos;
}

void CheckRequest(const HttpRequest& request) {
    FUZZ_CHECK(!request.method.empty());
    FUZZ_CHECK(!request.target.empty());
    FUZZ_CHECK(request.version.size() == 8 && request.version.starts_with("HTTP/"));
    const std::string line = request.method + " " + request.target + " " + request.version + "\r\n";
    FUZZ_CHECK(request.raw().starts_with(line));
    FUZZ_CHECK(request.raw().ends_with(request.body));
    FUZZ_CHECK(std::string_view(request.raw())
                   .substr(0, request.raw().size() - request.body.size())
                   .ends_with("\r\n\r\n"));
    // The simulator's own decision on a framed request never fails either.
    (void)kyr::sim::refusalReason(request);
}

bool SameEvent(const HttpParseEvent& a, const HttpParseEvent& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* ra = std::get_if<HttpRequest>(&a)) {
        const auto& rb = std::get<HttpRequest>(b);
        return ra->method == rb.method && ra->target == rb.target && ra->version == rb.version &&
               ra->headers == rb.headers && ra->body == rb.body && ra->raw() == rb.raw();
    }
    const auto& ea = std::get<HttpFramingError>(a);
    const auto& eb = std::get<HttpFramingError>(b);
    return ea.reason == eb.reason && ea.raw == eb.raw;
}

// The body length a head declares in its Content-Length lines (the parser
// refused the body, so they agree and are plain decimal numbers).
std::uint64_t DeclaredLength(std::string_view head) {
    static constexpr std::string_view kName = "content-length:";
    std::uint64_t length = 0;
    while (!head.empty()) {
        const auto end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head.remove_prefix(end == std::string_view::npos ? head.size() : end + 2);
        if (line.size() < kName.size()) {
            continue;
        }
        bool named = true;
        for (std::size_t i = 0; i < kName.size(); ++i) {
            const char c = line[i];
            named = named &&
                    ((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c) == kName[i];
        }
        if (!named) {
            continue;
        }
        length = 0;
        for (const char c : line.substr(kName.size())) {
            if (c >= '0' && c <= '9') {
                length = length * 10 + static_cast<std::uint64_t>(c - '0');
            }
        }
    }
    return length;
}

// Every event's bytes come from the stream in order, each right after the one
// before: only empty lines before a request and refused bodies lie between.
void CheckEventsFollowTheStream(std::string_view stream, const Run& run) {
    std::size_t at = 0;
    for (const auto& event : run.events) {
        const std::string& raw = std::holds_alternative<HttpRequest>(event)
                                     ? std::get<HttpRequest>(event).raw()
                                     : std::get<HttpFramingError>(event).raw;
        while (stream.substr(at, 2) == "\r\n") {
            at += 2;
        }
        FUZZ_CHECK(stream.substr(at, raw.size()) == raw);
        at += raw.size();
        if (std::holds_alternative<HttpFramingError>(event) && !LosesFraming(event)) {
            at += static_cast<std::size_t>(
                std::min<std::uint64_t>(DeclaredLength(raw), stream.size() - at));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const auto choice = provider.ConsumeIntegral<std::uint8_t>();
    const auto seed = provider.ConsumeIntegral<std::uint32_t>();
    const std::string stream = provider.ConsumeRemainingBytesAsString();

    // Small limits make the size checks reachable within the fuzzer's input sizes.
    HttpParserLimits limits;
    if (choice & 1u) {
        limits = {static_cast<std::size_t>(32 + (choice >> 1) * 8),
                  static_cast<std::uint64_t>(choice >> 2) * 16};
    }
    const Run whole = Feed(stream, limits, seed, 0);
    const Run bytes = Feed(stream, limits, seed, 1);
    const Run pieces = Feed(stream, limits, seed, 1 + seed % 97);

    CheckEventsFollowTheStream(stream, whole);
    for (const auto& event : whole.events) {
        if (const auto* request = std::get_if<HttpRequest>(&event)) {
            CheckRequest(*request);
        }
    }

    const bool lost = !whole.events.empty() && LosesFraming(whole.events.back());
    for (const Run* sliced : {&bytes, &pieces}) {
        CheckEventsFollowTheStream(stream, *sliced);
        for (std::size_t i = 0; i < whole.events.size(); ++i) {
            if (!(lost && i + 1 == whole.events.size())) {
                FUZZ_CHECK(i < sliced->events.size());
                FUZZ_CHECK(SameEvent(whole.events[i], sliced->events[i]));
                continue;
            }
            // The error that lost the framing: same reason, a part of the same bytes.
            FUZZ_CHECK(i < sliced->events.size());
            const auto* a = std::get_if<HttpFramingError>(&whole.events[i]);
            const auto* b = std::get_if<HttpFramingError>(&sliced->events[i]);
            FUZZ_CHECK(b != nullptr);
            FUZZ_CHECK(a->reason == b->reason);
            FUZZ_CHECK(a->raw.starts_with(b->raw));
        }
        if (!lost) {
            FUZZ_CHECK(sliced->events.size() == whole.events.size());
            FUZZ_CHECK(sliced->bufferedAfter == whole.bufferedAfter);
        }
    }
    return 0;
}
