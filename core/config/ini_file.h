#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kyr {

// The whole settings file in memory, line by line. Every line keeps its own
// bytes and its own line end, so a change to one key leaves the operator's
// comments, blank lines, unknown sections and line-end style as they were.
class IniDocument {
  public:
    // Never fails: any bytes parse. Text that is not valid UTF-8 is taken as
    // Latin-1 (one byte, one character), so an old ANSI file still loads.
    static IniDocument Parse(std::string_view fileBytes);

    // The value of the first "key=value" line of the first "[section]" header
    // that match, names compared without regard to ASCII case. Blanks
    // (spaces and tabs) around the section name, around the key and at both
    // ends of the value are not part of the names or the value; blanks inside
    // the value stay.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Stores "key=value" with every CR and LF of the value turned into a space:
    // in place of the key's line (which keeps its line end), else after the
    // section's last key line, else under a new "[section]" at the end.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // The file's bytes, UTF-8.
    std::string Serialize() const;

  private:
    struct Line {
        std::string text;    // without its line end
        std::string ending;  // "\r\n", "\n", or "" on a last line without one
    };

    std::optional<std::size_t> FindSection(std::string_view section) const;
    std::size_t SectionEnd(std::size_t header) const;
    std::optional<std::size_t> FindKey(std::size_t header, std::string_view key) const;
    std::size_t LastKeyLine(std::size_t header) const;
    void InsertLine(std::size_t at, std::string text);
    std::string DominantEnding() const;

    bool m_byteOrderMark = false;
    std::vector<Line> m_lines;
};

// Result of a change to a file on disk. On failure, error is the system's own
// reason, worded for the operator.
struct WriteResult {
    bool ok;
    std::string error;
};

// Result of reading a settings file. A file that does not exist yet gives an
// empty document with ok set; a file that exists but cannot be read does not,
// so nobody saves over a file they could not read.
struct IniLoadResult {
    IniDocument document;
    bool ok;
    std::string error;
};

IniLoadResult LoadIniDocument(const std::filesystem::path& path);

std::error_code SyncFileToDisk(int descriptor);
std::error_code SyncFolderToDisk(const std::filesystem::path& folder);

// The two syncs that make a replacement survive a power cut; tests put their
// own in to see when they happen.
struct DurableSteps {
    std::function<std::error_code(int descriptor)> syncFile = SyncFileToDisk;
    std::function<std::error_code(const std::filesystem::path& folder)> syncFolder =
        SyncFolderToDisk;
};

// Writes bytes to a new file of a unique name in path's folder
// ("NAME.DIGITS.tmp"), syncs it to disk, renames it over path in one step and
// then syncs the folder, so that after a crash or a power cut path holds
// either the old bytes or the new ones, whole. On any failure before the
// rename (the file's sync included) the new file is removed and the old file
// at path stays as it was, byte for byte. A path taken by a folder or by a
// file that may not be written is a failure.
WriteResult ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);
WriteResult ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                  const DurableSteps& steps);

// Removes the files that an interrupted ReplaceFileAtomically of path left
// beside it: regular files named "NAME.DIGITS.tmp" after path's own name, and
// nothing else. The number removed.
std::size_t RemoveLeftoverTemporaries(const std::filesystem::path& path);

}  // namespace kyr
