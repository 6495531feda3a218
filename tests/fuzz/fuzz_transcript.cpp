// Transcript lines as a file: any bytes are either a transcript or an error
// naming a line, never a crash. What reads back is written back to the same
// records, segment by segment. The password masker gives the same copy however its input is cut,
// the same as when it reads every unit, keeps every length, and base64 has one spelling per byte
// sequence.
//
// Input layout: the first byte picks the piece size for the masker (1..16),
// the rest is the file's text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "transcript/base64.h"
#include "transcript/exchanges.h"
#include "transcript/flat_json.h"
#include "transcript/password_masker.h"
#include "transcript/transcript_line.h"
#include "transcript/transcript_reader.h"

namespace {

void CheckReadBack(std::string_view text) {
    const kyr::TranscriptReadResult r = kyr::ParseTranscriptText(text, "fuzz");
    if (!r.ok) {
        FUZZ_CHECK(!r.error.message.empty());
        FUZZ_CHECK(r.error.line >= 1 || r.error.message == "empty file: not a transcript");
        return;
    }
    std::string again;
    for (const kyr::TranscriptSegment& seg : r.transcript.segments) {
        again += kyr::HeaderLine(seg.header);
        for (const kyr::Record& rec : seg.records) {
            again += kyr::RecordLine(rec);
        }
    }
    const kyr::TranscriptReadResult back = kyr::ParseTranscriptText(again, "again");
    FUZZ_CHECK(back.ok);
    FUZZ_CHECK(!back.transcript.cutShort);
    FUZZ_CHECK(back.transcript.segments.size() == r.transcript.segments.size());
    FUZZ_CHECK(r.transcript.records.size() == r.transcript.segments.front().records.size());
    std::size_t txBytes = 0;
    std::size_t requestBytes = 0;
    for (std::size_t s = 0; s < back.transcript.segments.size(); ++s) {
        const auto& mine = r.transcript.segments[s].records;
        const auto& theirs = back.transcript.segments[s].records;
        FUZZ_CHECK(mine.size() == theirs.size());
        for (std::size_t i = 0; i < theirs.size(); ++i) {
            const kyr::Record& a = mine[i];
            const kyr::Record& b = theirs[i];
            FUZZ_CHECK(a.seq == b.seq && a.tUs == b.tUs && a.conn == b.conn && a.dir == b.dir);
            FUZZ_CHECK(a.data == b.data && a.event == b.event && a.time == b.time);
            txBytes += a.dir == kyr::Direction::Tx ? a.data.size() : 0;
        }
        // Pairing keeps every tx byte in exactly one request.
        for (const kyr::Exchange& e : kyr::ExchangesOf(mine)) {
            requestBytes += e.request.size();
        }
    }
    FUZZ_CHECK(requestBytes == txBytes);
}

// The fast scanner of the usual line shape accepts only what the general
// JSON parser accepts too, and reads the same fields from it.
void CheckFlatScanner(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t nl = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, nl - start);
        start = nl + 1;
        kyr::FlatObject flat;
        if (!flat.ScanFlat(line)) {
            continue;
        }
        const auto j = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
        FUZZ_CHECK(!j.is_discarded() && j.is_object());
        FUZZ_CHECK(j.size() == flat.Size());
        for (const auto& [key, value] : j.items()) {
            const kyr::FlatValue* v = flat.Find(key);
            FUZZ_CHECK(v != nullptr);
            if (value.is_string()) {
                FUZZ_CHECK(v->kind == kyr::FlatValue::Kind::String &&
                           v->text == value.get<std::string>());
            } else {
                FUZZ_CHECK(value.is_number_unsigned() && v->kind == kyr::FlatValue::Kind::Count &&
                           v->count == value.get<std::uint64_t>());
            }
        }
    }
}

void CheckMasker(std::string_view text, std::size_t piece) {
    kyr::PasswordMasker whole;
    const std::string once = whole.Feed(text) + whole.Flush();
    FUZZ_CHECK(once.size() == text.size());
    kyr::PasswordMasker cut;
    std::string pieces;
    for (std::size_t i = 0; i < text.size(); i += piece) {
        pieces += cut.Feed(text.substr(i, piece));
        FUZZ_CHECK(cut.HeldBytes() < 4);
    }
    pieces += cut.Flush();
    FUZZ_CHECK(pieces == once);
    // Stepping from sign to sign reads as reading every unit.
    kyr::PasswordMasker byUnit = kyr::PasswordMasker::UnitByUnit();
    std::string unitByUnit;
    for (std::size_t i = 0; i < text.size(); i += piece) {
        unitByUnit += byUnit.Feed(text.substr(i, piece));
    }
    unitByUnit += byUnit.Flush();
    FUZZ_CHECK(unitByUnit == once);
    // Only bytes inside a value change, and only to '*' or (a wider unit's) 0.
    for (std::size_t i = 0; i < text.size(); ++i) {
        FUZZ_CHECK(once[i] == text[i] || once[i] == '*' || once[i] == '\0');
    }
}

void CheckBase64(std::string_view text) {
    FUZZ_CHECK(kyr::DecodeBase64(kyr::EncodeBase64(text)) == std::string(text));
    if (const auto bytes = kyr::DecodeBase64(text)) {
        FUZZ_CHECK(kyr::EncodeBase64(*bytes) == text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] % 16 + 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckReadBack(text);
    CheckFlatScanner(text);
    CheckMasker(text, piece);
    CheckBase64(text);
    return 0;
}
