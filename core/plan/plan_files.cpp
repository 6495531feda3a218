#include "plan/plan_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kyr {
namespace {

// Closes the descriptor however the read ends.
class Descriptor {
  public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

  private:
    int m_fd;
};

std::string KindProblem(mode_t mode, FileKinds kinds) {
    if (S_ISDIR(mode)) {
        return "is a folder";
    }
    if (S_ISREG(mode) || (kinds == FileKinds::Streams && S_ISFIFO(mode))) {
        return {};
    }
    return "is not a regular file (a FIFO, a device or a socket is not read)";
}

std::string OverLimit(std::size_t maxBytes) {
    return "is over the limit of " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

std::optional<std::string> ReadBoundedFile(const std::filesystem::path& path, std::size_t maxBytes,
                                           FileKinds kinds, std::string& error) {
    // Not blocking on open: a FIFO with no writer would hold the run up here.
    const int flags = O_RDONLY | O_CLOEXEC | (kinds == FileKinds::RegularOnly ? O_NONBLOCK : 0);
    const Descriptor fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (error = KindProblem(info.st_mode, kinds); !error.empty()) {
        return std::nullopt;
    }
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        error = OverLimit(maxBytes);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        if (got == 0) {
            return bytes;
        }
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            error = OverLimit(maxBytes);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

PlanFiles LoadPlanFiles(const std::vector<PlanStep>& steps, const std::filesystem::path& planFolder,
                        std::size_t maxBytes, std::string_view raiseHint) {
    PlanFiles files;
    std::map<std::string, bool> tried;
    for (const PlanStep& step : steps) {
        if (step.kind != StepKind::Send || !tried.emplace(step.argument, true).second) {
            continue;
        }
        std::string error;
        const std::filesystem::path path = planFolder / std::filesystem::path(step.argument);
        auto body = ReadBoundedFile(path, maxBytes, FileKinds::RegularOnly, error);
        if (!body) {
            std::string message = "cannot read " + path.string() + ": " + error;
            if (error.rfind("is over the limit", 0) == 0 && !raiseHint.empty()) {
                message += " for a request body (" + std::string(raiseHint) + ")";
            }
            files.errors.push_back(PlanError{step.line, std::move(message)});
            continue;
        }
        files.bodies.emplace(step.argument, std::move(*body));
    }
    return files;
}

}  // namespace kyr
