#include "config/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>

#include "text/text_encoding.h"

namespace kyr {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlank = " \t";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";

std::string_view TrimBlank(std::string_view text) {
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Section and key names match without regard to case, as Windows INI files
// always have; only ASCII letters fold, so the result never depends on a locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// The name of a "[name]" header line; anything after the ']' is ignored.
std::optional<std::string_view> SectionName(std::string_view line) {
    const auto text = TrimBlank(line);
    if (!text.starts_with('[')) {
        return std::nullopt;
    }
    const auto close = text.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return TrimBlank(text.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
    const auto text = TrimBlank(line);
    return text.starts_with(';') || text.starts_with('#');
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// Splits a "key=value" line at its first '='. The value may itself hold '=';
// blanks (spaces and tabs) at both of its ends are not part of it, as the
// profile routines this file format comes from read it.
std::optional<KeyValue> SplitKeyLine(std::string_view line) {
    if (SectionName(line) || IsComment(line)) {
        return std::nullopt;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const auto key = TrimBlank(line.substr(0, equals));
    if (key.empty()) {
        return std::nullopt;
    }
    return KeyValue{key, TrimBlank(line.substr(equals + 1))};
}

// A line break inside a value would end its line and start a bogus one.
std::string WithoutLineBreaks(std::string_view value) {
    std::string text(value);
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view fileBytes) {
    IniDocument document;
    const std::string text =
        IsValidUtf8(fileBytes) ? std::string(fileBytes) : Latin1ToUtf8(fileBytes);
    std::string_view rest = text;
    if (rest.starts_with(kByteOrderMark)) {
        document.m_byteOrderMark = true;
        rest.remove_prefix(kByteOrderMark.size());
    }
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        if (lf == std::string_view::npos) {
            document.m_lines.push_back({std::string(rest), ""});
            break;
        }
        const bool crlf = lf > 0 && rest[lf - 1] == '\r';
        const auto textEnd = crlf ? lf - 1 : lf;
        document.m_lines.push_back(
            {std::string(rest.substr(0, textEnd)), std::string(crlf ? kCrLf : kLf)});
        rest.remove_prefix(lf + 1);
    }
    return document;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const auto header = FindSection(section);
    if (!header) {
        return std::nullopt;
    }
    const auto line = FindKey(*header, key);
    if (!line) {
        return std::nullopt;
    }
    return std::string(SplitKeyLine(m_lines[*line].text)->value);
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(key) + "=" + WithoutLineBreaks(value);
    const auto header = FindSection(section);
    if (!header) {
        std::string headerLine = "[";
        headerLine.append(section).append("]");
        InsertLine(m_lines.size(), std::move(headerLine));
        InsertLine(m_lines.size(), std::move(line));
        return;
    }
    if (const auto existing = FindKey(*header, key)) {
        m_lines[*existing].text = std::move(line);
        return;
    }
    InsertLine(LastKeyLine(*header) + 1, std::move(line));
}

std::string IniDocument::Serialize() const {
    std::string bytes(m_byteOrderMark ? kByteOrderMark : "");
    for (const Line& line : m_lines) {
        bytes += line.text;
        bytes += line.ending;
    }
    return bytes;
}

std::optional<std::size_t> IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto name = SectionName(m_lines[i].text);
        if (name && EqualsIgnoringCase(*name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

std::size_t IniDocument::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < m_lines.size() && !SectionName(m_lines[i].text)) {
        ++i;
    }
    return i;
}

std::optional<std::size_t> IniDocument::FindKey(std::size_t header, std::string_view key) const {
    const auto end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto pair = SplitKeyLine(m_lines[i].text);
        if (pair && EqualsIgnoringCase(pair->key, key)) {
            return i;
        }
    }
    return std::nullopt;
}

// A new key joins the section's keys, ahead of any blank lines or comments
// that separate the section from the next one.
std::size_t IniDocument::LastKeyLine(std::size_t header) const {
    std::size_t last = header;
    const auto end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (SplitKeyLine(m_lines[i].text)) {
            last = i;
        }
    }
    return last;
}

void IniDocument::InsertLine(std::size_t at, std::string text) {
    std::string ending = DominantEnding();
    // Only the file's last line can lack a line end; a line after it needs one.
    if (at > 0 && m_lines[at - 1].ending.empty()) {
        m_lines[at - 1].ending = ending;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at),
                   Line{std::move(text), std::move(ending)});
}

// New lines follow the file's own style; a new file gets CRLF, the convention
// of a Windows settings file.
std::string IniDocument::DominantEnding() const {
    std::size_t lf = 0;
    std::size_t crlf = 0;
    for (const Line& line : m_lines) {
        lf += line.ending == kLf ? 1u : 0u;
        crlf += line.ending == kCrLf ? 1u : 0u;
    }
    return std::string(lf > crlf ? kLf : kCrLf);
}

namespace {

// The reason the last failed stream operation left in errno, which the C and
// C++ runtimes of every platform we build on set; a plain I/O error otherwise.
std::error_code LastSystemError() {
    const int code = errno;
    return code != 0 ? std::error_code(code, std::generic_category())
                     : std::make_error_code(std::errc::io_error);
}

WriteResult Failure(const std::error_code& error) {
    return {false, error.message()};
}

std::error_code ReadFileBytes(const fs::path& path, std::string& bytes) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return LastSystemError();
    }
    // Read in blocks through the stream, not an iterator, so that a failing
    // disk shows in the stream's state instead of passing as end of file.
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        return LastSystemError();
    }
    return {};
}

// Saving through a symbolic link replaces the file it points to, not the link.
fs::path ResolveLink(const fs::path& path) {
    std::error_code error;
    if (fs::is_symlink(path, error)) {
        auto target = fs::canonical(path, error);
        if (!error) {
            return target;
        }
    }
    return path;
}

constexpr std::string_view kTemporarySuffix = ".tmp";

// A random name beside the target: same folder, so the rename stays on one
// volume and is a single step. The name is the target's, a dot, decimal
// digits and ".tmp": RemoveLeftoverTemporaries knows it by that.
fs::path UniqueTemporaryPath(const fs::path& target) {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    fs::path candidate;
    std::error_code error;
    do {
        fs::path name = target.filename();
        name += ".";
        name += std::to_string(engine());
        name += std::string(kTemporarySuffix);
        candidate = target.parent_path() / name;
    } while (fs::exists(candidate, error));
    return candidate;
}

std::error_code Errno() {
    return std::error_code(errno, std::generic_category());
}

std::error_code WriteAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return Errno();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// The bytes reach the disk before the file gets its name: without the sync a
// power cut right after the rename can leave the name on an empty file.
std::error_code WriteNewFile(const fs::path& path, std::string_view bytes,
                             const DurableSteps& steps) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return Errno();
    }
    std::error_code error = WriteAll(descriptor, bytes);
    if (!error) {
        error = steps.syncFile(descriptor);
    }
    if (::close(descriptor) != 0 && !error) {
        error = Errno();
    }
    return error;
}

// The rename would replace a read-only file too (it needs only the folder's
// permission), so the file itself is opened for writing first, without
// truncating it, to learn whether the operator may change it.
std::error_code CheckReplaceable(const fs::path& target) {
    std::error_code error;
    const auto status = fs::status(target, error);
    if (status.type() == fs::file_type::not_found) {
        return {};
    }
    if (error) {
        return error;
    }
    if (fs::is_directory(status)) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    errno = 0;
    std::ofstream probe(target, std::ios::binary | std::ios::in | std::ios::out);
    return probe ? std::error_code{} : LastSystemError();
}

// The new file keeps the old one's permission bits (best effort: a file that
// cannot take them is still a correct settings file).
void KeepPermissions(const fs::path& target, const fs::path& replacement) {
    std::error_code error;
    const auto status = fs::status(target, error);
    if (!error && fs::exists(status)) {
        fs::permissions(replacement, status.permissions(), error);
    }
}

}  // namespace

IniLoadResult LoadIniDocument(const fs::path& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        return {IniDocument{}, true, {}};
    }
    if (!error && fs::is_directory(status)) {
        error = std::make_error_code(std::errc::is_a_directory);
    }
    std::string bytes;
    if (!error) {
        error = ReadFileBytes(path, bytes);
    }
    if (error) {
        return {IniDocument{}, false, error.message()};
    }
    return {IniDocument::Parse(bytes), true, {}};
}

std::error_code SyncFileToDisk(int descriptor) {
    return ::fsync(descriptor) == 0 ? std::error_code{} : Errno();
}

std::error_code SyncFolderToDisk(const fs::path& folder) {
    const int descriptor =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return Errno();
    }
    std::error_code error = ::fsync(descriptor) == 0 ? std::error_code{} : Errno();
    ::close(descriptor);
    return error;
}

WriteResult ReplaceFileAtomically(const fs::path& path, std::string_view bytes) {
    return ReplaceFileAtomically(path, bytes, DurableSteps{});
}

WriteResult ReplaceFileAtomically(const fs::path& path, std::string_view bytes,
                                  const DurableSteps& steps) {
    const fs::path target = ResolveLink(path);
    const fs::path temporary = UniqueTemporaryPath(target);
    std::error_code error = WriteNewFile(temporary, bytes, steps);
    if (!error) {
        error = CheckReplaceable(target);
    }
    if (!error) {
        KeepPermissions(target, temporary);
        fs::rename(temporary, target, error);
    }
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Failure(error);
    }
    // The rename itself is durable once the folder is synced. The new file is
    // in place already, so a folder that cannot be synced (some file systems
    // do not support it) does not fail the save.
    steps.syncFolder(target.parent_path());
    return {true, {}};
}

namespace {

bool IsLeftoverName(std::string_view name, std::string_view target) {
    if (!name.starts_with(target) || !name.ends_with(kTemporarySuffix)) {
        return false;
    }
    name.remove_prefix(target.size());
    name.remove_suffix(kTemporarySuffix.size());
    return name.size() > 1 && name.front() == '.' &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::size_t RemoveLeftoverTemporaries(const fs::path& path) {
    const fs::path target = ResolveLink(path);
    const std::string targetName = target.filename().string();
    std::error_code error;
    fs::directory_iterator entries(target.parent_path().empty() ? "." : target.parent_path(),
                                   error);
    std::vector<fs::path> leftovers;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        if (IsLeftoverName(entries->path().filename().string(), targetName) &&
            entries->is_regular_file(error) && !entries->is_symlink(error)) {
            leftovers.push_back(entries->path());
        }
    }
    std::size_t removed = 0;
    for (const auto& leftover : leftovers) {
        removed += fs::remove(leftover, error) ? 1U : 0U;
    }
    return removed;
}

}  // namespace kyr
