#include "transcript/transcript_line.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <vector>

#include "text/visible_bytes.h"
#include "transcript/base64.h"
#include "transcript/flat_json.h"
#include "transcript/json_depth.h"

namespace kyr {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Lines are flat objects; anything nested deeper than this is not a transcript
// line, and refusing it before parsing keeps a hostile file from costing a
// deep recursion.
constexpr int kMaxDepth = 8;

// A line the fast scanner was not sure of, read by the general parser. It
// has the last word on validity, and names what the scanner only suspects:
// a NUL byte (which the parser would take as the end of its input, so
// "{...}\0 anything" would pass) and a key given twice (which the parser
// would settle silently by keeping one value).
bool ParseGeneral(std::string_view line, FlatObject& fields, std::string& error) {
    if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
        error = "not valid JSON: a NUL byte at column " + std::to_string(nul + 1);
        return false;
    }
    if (!JsonNestingWithin(line, kMaxDepth)) {
        error = "not a transcript line: nested too deeply";
        return false;
    }
    std::vector<std::vector<std::string>> keys;  // the keys seen, per open object
    std::string duplicate;
    const Json::parser_callback_t noteKeys = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            keys.emplace_back();
        } else if (event == Json::parse_event_t::object_end && !keys.empty()) {
            keys.pop_back();
        } else if (event == Json::parse_event_t::key && !keys.empty()) {
            const std::string& key = parsed.get_ref<const std::string&>();
            auto& seen = keys.back();
            if (duplicate.empty() && std::find(seen.begin(), seen.end(), key) != seen.end()) {
                duplicate = key;
            }
            seen.push_back(key);
        }
        return true;
    };
    const Json j = Json::parse(line.begin(), line.end(), noteKeys, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    if (!duplicate.empty()) {
        error = "\"" + VisibleBytes(duplicate) + "\" is given twice";
        return false;
    }
    fields.Clear();
    for (const auto& [key, value] : j.items()) {
        FlatValue v;
        if (value.is_string()) {
            v.kind = FlatValue::Kind::String;
            v.text = fields.Keep(value.get<std::string>());
        } else if (value.is_number_unsigned()) {
            v.kind = FlatValue::Kind::Count;
            v.count = value.get<std::uint64_t>();
        } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
            v.kind = FlatValue::Kind::Count;
            v.count = static_cast<std::uint64_t>(value.get<std::int64_t>());
        } else if (value.is_number()) {
            v.kind = FlatValue::Kind::OtherNumber;
        }
        fields.Add(fields.Keep(key), v);
    }
    return true;
}

// The fields of a line that must be one JSON object.
bool ParseObject(std::string_view line, FlatObject& fields, std::string& error) {
    return fields.ScanFlat(line) || ParseGeneral(line, fields, error);
}

const FlatValue* Field(const FlatObject& j, const char* name, std::string& error) {
    const FlatValue* f = j.Find(name);
    if (f == nullptr) {
        error = std::string("missing \"") + name + "\"";
    }
    return f;
}

bool ReadString(const FlatObject& j, const char* name, std::string& out, std::string& error) {
    const FlatValue* f = Field(j, name, error);
    if (f == nullptr) {
        return false;
    }
    if (f->kind != FlatValue::Kind::String) {
        error = std::string("\"") + name + "\" is not a string";
        return false;
    }
    out.assign(f->text);
    return true;
}

// A whole number from 0 to max; JSON floats, negative and too large numbers fail.
bool ReadCount(const FlatObject& j, const char* name, std::uint64_t max, std::uint64_t& out,
               std::string& error) {
    const FlatValue* f = Field(j, name, error);
    if (f == nullptr) {
        return false;
    }
    if (f->kind == FlatValue::Kind::Count && f->count <= max) {
        out = f->count;
        return true;
    }
    error = std::string("\"") + name + "\" is not a whole number from 0 to " + std::to_string(max);
    return false;
}

bool ReadDirection(const FlatObject& j, Direction& dir, std::string& error) {
    std::string text;
    if (!ReadString(j, "dir", text, error)) {
        return false;
    }
    if (text == "tx") {
        dir = Direction::Tx;
    } else if (text == "rx") {
        dir = Direction::Rx;
    } else if (text == "event") {
        dir = Direction::Event;
    } else {
        error = "\"dir\" is \"" + VisibleBytes(text) + "\", not tx, rx or event";
        return false;
    }
    return true;
}

bool ReadPayload(const FlatObject& j, Record& r, std::string& error) {
    if (r.dir == Direction::Event) {
        // "peer" is optional; a value that is not a string is left out, as an
        // unknown key would be.
        const FlatValue* peer = j.Find("peer");
        if (peer != nullptr && peer->kind == FlatValue::Kind::String) {
            r.peer = std::string(peer->text);
        }
        return ReadString(j, "event", r.event, error);
    }
    std::uint64_t len = 0;
    if (!ReadCount(j, "len", std::numeric_limits<std::int64_t>::max(), len, error)) {
        return false;
    }
    const FlatValue* data = Field(j, "data", error);
    if (data == nullptr) {
        return false;
    }
    if (data->kind != FlatValue::Kind::String) {
        error = "\"data\" is not a string";
        return false;
    }
    // Decoded straight from the line: the base64 text is never copied.
    std::optional<std::string> bytes = DecodeBase64(data->text);
    if (!bytes) {
        error = "\"data\" is not base64";
        return false;
    }
    if (bytes->size() != len) {
        error = "\"len\" is " + std::to_string(len) + " but \"data\" holds " +
                std::to_string(bytes->size()) + " bytes";
        return false;
    }
    r.data = std::move(*bytes);
    return true;
}

std::optional<TranscriptHeader> HeaderOf(const FlatObject& j, std::string& error) {
    std::uint64_t version = 0;
    if (!ReadCount(j, "kyr_transcript", 1000, version, error)) {
        return std::nullopt;
    }
    if (version != 1) {
        error = "transcript version " + std::to_string(version) + " is not supported (only 1)";
        return std::nullopt;
    }
    TranscriptHeader h;
    h.version = 1;
    if (!ReadString(j, "created", h.created, error) || !ReadString(j, "tool", h.tool, error) ||
        !ReadString(j, "device", h.device, error)) {
        return std::nullopt;
    }
    return h;
}

std::optional<Record> RecordOf(const FlatObject& j, std::string& error) {
    Record r;
    std::uint64_t tUs = 0;
    if (!ReadCount(j, "seq", std::numeric_limits<std::uint64_t>::max(), r.seq, error) ||
        !ReadCount(j, "t_us", std::numeric_limits<std::int64_t>::max(), tUs, error) ||
        !ReadString(j, "time", r.time, error) ||
        !ReadCount(j, "conn", std::numeric_limits<std::uint64_t>::max(), r.conn, error) ||
        !ReadDirection(j, r.dir, error) || !ReadPayload(j, r, error)) {
        return std::nullopt;
    }
    r.tUs = static_cast<std::int64_t>(tUs);
    return r;
}

}  // namespace

std::string_view DirectionText(Direction d) {
    switch (d) {
        case Direction::Tx:
            return "tx";
        case Direction::Rx:
            return "rx";
        case Direction::Event:
            break;
    }
    return "event";
}

std::string HeaderLine(const TranscriptHeader& header) {
    OrderedJson j;
    j["kyr_transcript"] = header.version;
    j["created"] = header.created;
    j["tool"] = header.tool;
    j["device"] = header.device;
    // "replace" keeps a line writable when a text is not UTF-8 (a tool name
    // never is, but a device text comes from the user).
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string RecordLine(const Record& record) {
    if (record.dir == Direction::Event) {
        OrderedJson j;
        j["seq"] = record.seq;
        j["t_us"] = record.tUs;
        j["time"] = record.time;
        j["conn"] = record.conn;
        j["dir"] = DirectionText(record.dir);
        j["event"] = record.event;
        if (!record.peer.empty()) {
            j["peer"] = record.peer;  // optional: files without it stay as they were
        }
        return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    }
    // Bytes records are most of a transcript and can be large: written
    // directly, as the same JSON the library would write. Only the time text
    // can need escaping (the recorder's own is plain ASCII); base64 never does.
    const std::string time = Json(record.time).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string line;
    line.reserve(112 + time.size() + (record.data.size() + 2) / 3 * 4);
    line += "{\"seq\":";
    line += std::to_string(record.seq);
    line += ",\"t_us\":";
    line += std::to_string(record.tUs);
    line += ",\"time\":";
    line += time;
    line += ",\"conn\":";
    line += std::to_string(record.conn);
    line += record.dir == Direction::Tx ? ",\"dir\":\"tx\",\"len\":" : ",\"dir\":\"rx\",\"len\":";
    line += std::to_string(record.data.size());
    line += ",\"data\":\"";
    AppendBase64(record.data, line);
    line += "\"}\n";
    return line;
}

std::optional<TranscriptHeader> ParseHeaderLine(std::string_view line, std::string& error) {
    FlatObject j;
    if (!ParseObject(line, j, error)) {
        return std::nullopt;
    }
    if (j.Find("kyr_transcript") == nullptr) {
        error = "not a transcript: the first line has no \"kyr_transcript\"";
        return std::nullopt;
    }
    return HeaderOf(j, error);
}

std::optional<Record> ParseRecordLine(std::string_view line, std::string& error) {
    FlatObject j;
    if (!ParseObject(line, j, error)) {
        return std::nullopt;
    }
    return RecordOf(j, error);
}

std::optional<TranscriptLine> ParseLaterLine(std::string_view line, std::string& error) {
    FlatObject j;
    if (!ParseObject(line, j, error)) {
        return std::nullopt;
    }
    if (j.Find("kyr_transcript") != nullptr) {
        if (auto h = HeaderOf(j, error)) {
            return TranscriptLine(std::move(*h));
        }
    } else if (auto r = RecordOf(j, error)) {
        return TranscriptLine(std::move(*r));
    }
    return std::nullopt;
}

}  // namespace kyr
