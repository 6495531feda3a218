#include "transcript/transcript_append.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "transcript/transcript_line.h"

namespace kyr {
namespace {

// A header line is short; more than this without a line end is not one.
constexpr std::size_t kHeaderLimit = 64 * 1024;
constexpr std::size_t kChunk = 64 * 1024;

std::string Failure(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

// The offset just past the file's last "\n", or 0 when there is none.
bool EndOfLastWholeLine(std::ifstream& in, std::uintmax_t size, std::uintmax_t& end) {
    std::vector<char> chunk(kChunk);
    std::uintmax_t upTo = size;
    while (upTo > 0) {
        const std::uintmax_t from = upTo > kChunk ? upTo - kChunk : 0;
        const auto length = static_cast<std::streamsize>(upTo - from);
        in.seekg(static_cast<std::streamoff>(from));
        if (!in.read(chunk.data(), length)) {
            return false;
        }
        for (std::streamsize i = length; i > 0; --i) {
            if (chunk[static_cast<std::size_t>(i - 1)] == '\n') {
                end = from + static_cast<std::uintmax_t>(i);
                return true;
            }
        }
        upTo = from;
    }
    end = 0;
    return true;
}

}  // namespace

AppendPreparation PrepareTranscriptAppend(const std::string& path) {
    AppendPreparation result;
    std::error_code failed;
    const std::uintmax_t size = std::filesystem::file_size(path, failed);
    if (failed == std::errc::no_such_file_or_directory || (!failed && size == 0)) {
        result.ok = true;  // the writer makes it
        return result;
    }
    if (failed) {
        result.error = path + ": " + failed.message();
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = Failure(path);
        return result;
    }
    std::string first;
    first.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(size, kHeaderLimit)));
    in.read(first.data(), static_cast<std::streamsize>(first.size()));
    const std::size_t lineEnd = first.find('\n');
    std::string why;
    if (lineEnd == std::string::npos ||
        !ParseHeaderLine(std::string_view(first).substr(0, lineEnd), why)) {
        result.error = path + ": not a transcript (line 1: " +
                       (lineEnd == std::string::npos ? std::string("no whole header line") : why) +
                       "), so nothing is added to it: give another file";
        return result;
    }
    in.clear();
    std::uintmax_t end = 0;
    if (!EndOfLastWholeLine(in, size, end)) {
        result.error = Failure(path);
        return result;
    }
    in.close();
    if (end < size) {
        std::filesystem::resize_file(path, end, failed);
        if (failed) {
            result.error = path + ": " + failed.message();
            return result;
        }
        result.note = path + ": its last " + std::to_string(size - end) +
                      " bytes, a line cut short when the writer stopped, were cut off";
    }
    result.ok = true;
    return result;
}

}  // namespace kyr
