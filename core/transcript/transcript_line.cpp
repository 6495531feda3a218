#include "transcript/transcript_line.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "transcript/base64.h"

namespace kyr {
namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Lines are flat objects; anything nested deeper than this is not a transcript
// line, and refusing it before parsing keeps a hostile file from costing a
// deep recursion.
constexpr int kMaxDepth = 8;

bool NestingWithin(std::string_view line, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : line) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth) {
                return false;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

std::optional<Json> ParseObject(std::string_view line, std::string& error) {
    if (!NestingWithin(line, kMaxDepth)) {
        error = "not a transcript line: nested too deeply";
        return std::nullopt;
    }
    Json j = Json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    return j;
}

const Json* Field(const Json& j, const char* name, std::string& error) {
    const auto it = j.find(name);
    if (it == j.end()) {
        error = std::string("missing \"") + name + "\"";
        return nullptr;
    }
    return &*it;
}

bool ReadString(const Json& j, const char* name, std::string& out, std::string& error) {
    const Json* f = Field(j, name, error);
    if (f == nullptr) {
        return false;
    }
    if (!f->is_string()) {
        error = std::string("\"") + name + "\" is not a string";
        return false;
    }
    out = f->get<std::string>();
    return true;
}

// A whole number from 0 to max; JSON floats, negative and too large numbers fail.
bool ReadCount(const Json& j, const char* name, std::uint64_t max, std::uint64_t& out,
               std::string& error) {
    const Json* f = Field(j, name, error);
    if (f == nullptr) {
        return false;
    }
    if (f->is_number_unsigned()) {
        out = f->get<std::uint64_t>();
        if (out <= max) {
            return true;
        }
    } else if (f->is_number_integer() && f->get<std::int64_t>() >= 0) {
        out = static_cast<std::uint64_t>(f->get<std::int64_t>());
        if (out <= max) {
            return true;
        }
    }
    error = std::string("\"") + name + "\" is not a whole number from 0 to " + std::to_string(max);
    return false;
}

bool ReadDirection(const Json& j, Direction& dir, std::string& error) {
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
        error = "\"dir\" is \"" + text + "\", not tx, rx or event";
        return false;
    }
    return true;
}

bool ReadPayload(const Json& j, Record& r, std::string& error) {
    if (r.dir == Direction::Event) {
        return ReadString(j, "event", r.event, error);
    }
    std::uint64_t len = 0;
    std::string text;
    if (!ReadCount(j, "len", std::numeric_limits<std::int64_t>::max(), len, error) ||
        !ReadString(j, "data", text, error)) {
        return false;
    }
    std::optional<std::string> bytes = DecodeBase64(text);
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

std::optional<TranscriptHeader> HeaderOf(const Json& j, std::string& error) {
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

std::optional<Record> RecordOf(const Json& j, std::string& error) {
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
    const std::optional<Json> j = ParseObject(line, error);
    if (!j) {
        return std::nullopt;
    }
    if (!j->contains("kyr_transcript")) {
        error = "not a transcript: the first line has no \"kyr_transcript\"";
        return std::nullopt;
    }
    return HeaderOf(*j, error);
}

std::optional<Record> ParseRecordLine(std::string_view line, std::string& error) {
    const std::optional<Json> j = ParseObject(line, error);
    if (!j) {
        return std::nullopt;
    }
    return RecordOf(*j, error);
}

std::optional<TranscriptLine> ParseLaterLine(std::string_view line, std::string& error) {
    const std::optional<Json> j = ParseObject(line, error);
    if (!j) {
        return std::nullopt;
    }
    if (j->contains("kyr_transcript")) {
        if (auto h = HeaderOf(*j, error)) {
            return TranscriptLine(std::move(*h));
        }
    } else if (auto r = RecordOf(*j, error)) {
        return TranscriptLine(std::move(*r));
    }
    return std::nullopt;
}

}  // namespace kyr
