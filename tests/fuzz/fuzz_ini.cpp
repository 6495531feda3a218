// The settings file: any bytes load; storing one key and loading the result
// again gives back exactly what was stored, and every other line of the file
// stays as it was, byte for byte.
//
// Input layout (libFuzzer's FuzzedDataProvider): section, key and value as
// backslash-terminated strings ("Service_1\ Input_Line_ID\ 1/3i\ "), then the
// file's bytes.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_file.h"
#include "fuzz_support.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char FlipCase(char c) {
    if (c >= 'a' && c <= 'z') {
        return static_cast<char>(c - 'a' + 'A');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<char>(c - 'A' + 'a');
    }
    return c;
}

std::string FlippedCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = FlipCase(c);
    }
    return out;
}

// A section or key name that a "[name]" or "name=value" line can carry and
// give back unchanged: no bracket, no '=', no line break, no blank at either
// end (those are not part of a name), and UTF-8 like every text the console
// stores (the file is read as Latin-1 as a whole once any byte of it is not
// UTF-8, so a name of other bytes would not come back).
bool IsStorableName(std::string_view name) {
    if (name.find_first_of("[]=\r\n") != std::string_view::npos) {
        return false;
    }
    if (!name.empty() && (IsBlank(name.front()) || IsBlank(name.back()))) {
        return false;
    }
    return kyr::fuzz::IsUtf8(name);
}

// A key must not make its line a comment either.
bool IsStorableKey(std::string_view key) {
    return !key.empty() && key.front() != ';' && key.front() != '#' && IsStorableName(key);
}

// What reading the stored value gives: line breaks became spaces, blanks at
// both ends are not part of a value.
std::string ValueAsRead(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    const auto first = out.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return out.substr(first, out.find_last_not_of(" \t") - first + 1);
}

// The file's lines, each with its own line end ('\n' or "\r\n"; none on a last
// line without one).
std::vector<std::string_view> Lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const auto lf = bytes.find('\n');
        const auto length = lf == std::string_view::npos ? bytes.size() : lf + 1;
        lines.push_back(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    return lines;
}

bool EndsWithLf(std::string_view line) {
    return !line.empty() && line.back() == '\n';
}

std::string_view EndingOf(std::string_view line) {
    if (line.ends_with("\r\n")) {
        return "\r\n";
    }
    return EndsWithLf(line) ? "\n" : "";
}

bool IsNewLine(std::string_view line, std::string_view text) {
    return line.size() > text.size() && line.substr(0, text.size()) == text &&
           (line.substr(text.size()) == "\n" || line.substr(text.size()) == "\r\n");
}

// The change from before to after is one of: the key's line replaced in place
// (keeping its line end), the key's line inserted, or a section header and the
// key's line inserted. The only other change allowed is a line end given to a
// last line that had none, when a line is added after it.
void CheckOnlyTheKeyLineChanged(std::string_view before, std::string_view after,
                                std::string_view section, const std::string& keyLine) {
    // A byte order mark stays the file's first bytes; it belongs to no line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    FUZZ_CHECK(before.starts_with(kByteOrderMark) == after.starts_with(kByteOrderMark));
    if (before.starts_with(kByteOrderMark)) {
        before.remove_prefix(kByteOrderMark.size());
        after.remove_prefix(kByteOrderMark.size());
    }
    const auto old = Lines(before);
    const auto now = Lines(after);
    std::size_t prefix = 0;
    while (prefix < old.size() && prefix < now.size()) {
        const bool same = old[prefix] == now[prefix];
        const bool gotLineEnd = prefix + 1 == old.size() && !EndsWithLf(old[prefix]) &&
                                IsNewLine(now[prefix], old[prefix]) && now.size() > old.size();
        if (!same && !gotLineEnd) {
            break;
        }
        ++prefix;
    }
    std::size_t suffix = 0;
    while (prefix + suffix < old.size() && prefix + suffix < now.size() &&
           old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t removed = old.size() - prefix - suffix;
    const std::size_t added = now.size() - prefix - suffix;
    if (removed == 0 && added == 0) {
        // The key's line was already exactly this one.
        return;
    }
    if (removed == 1) {
        FUZZ_CHECK(added == 1);
        FUZZ_CHECK(now[prefix].substr(0, keyLine.size()) == keyLine);
        FUZZ_CHECK(now[prefix].substr(keyLine.size()) == EndingOf(old[prefix]));
        return;
    }
    FUZZ_CHECK(removed == 0);
    if (added == 1) {
        FUZZ_CHECK(IsNewLine(now[prefix], keyLine));
        return;
    }
    FUZZ_CHECK(added == 2);
    FUZZ_CHECK(IsNewLine(now[prefix], "[" + std::string(section) + "]"));
    FUZZ_CHECK(IsNewLine(now[prefix + 1], keyLine));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const std::string section = provider.ConsumeRandomLengthString(80);
    const std::string key = provider.ConsumeRandomLengthString(80);
    const std::string value = provider.ConsumeRandomLengthString(300);
    const std::string file = provider.ConsumeRemainingBytesAsString();

    // Any bytes load. UTF-8 comes out as it went in, anything else as Latin-1.
    kyr::IniDocument document = kyr::IniDocument::Parse(file);
    const std::string before = document.Serialize();
    if (kyr::fuzz::IsUtf8(file)) {
        FUZZ_CHECK(before == file);
    } else {
        FUZZ_CHECK(before == kyr::fuzz::Latin1AsUtf8(file));
    }
    const kyr::IniDocument reloaded = kyr::IniDocument::Parse(before);
    FUZZ_CHECK(reloaded.Serialize() == before);
    // Reading does not depend on whether the file was loaded once or twice,
    // nor on the ASCII case of the names.
    const auto earlier = document.Get(section, key);
    FUZZ_CHECK(reloaded.Get(section, key) == earlier);
    FUZZ_CHECK(document.Get(FlippedCase(section), FlippedCase(key)) == earlier);

    if (!IsStorableName(section) || !IsStorableKey(key) || !kyr::fuzz::IsUtf8(value)) {
        return 0;
    }
    document.Set(section, key, value);
    const std::string after = document.Serialize();
    FUZZ_CHECK(kyr::fuzz::IsUtf8(after));

    const kyr::IniDocument stored = kyr::IniDocument::Parse(after);
    FUZZ_CHECK(stored.Serialize() == after);
    const auto got = stored.Get(section, key);
    FUZZ_CHECK(got.has_value());
    FUZZ_CHECK(*got == ValueAsRead(value));
    FUZZ_CHECK(stored.Get(FlippedCase(section), FlippedCase(key)) == got);
    FUZZ_CHECK(document.Get(section, key) == got);

    std::string keyLine = key + "=" + value;
    for (char& c : keyLine) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    CheckOnlyTheKeyLineChanged(before, after, section, keyLine);
    return 0;
}
