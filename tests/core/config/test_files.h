#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kyr::test {

// The bytes of a file under tests/config/fixtures/.
std::string FixtureBytes(std::string_view name);

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// The names in a folder, sorted: shows a stray temporary file at once.
std::vector<std::string> EntryNames(const std::filesystem::path& folder);

// A fresh folder of its own under the system's temporary folder, removed with
// everything in it (read-only entries too) when the test ends.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

}  // namespace kyr::test
