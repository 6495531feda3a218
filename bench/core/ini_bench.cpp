// Loading and saving the settings file: the usual eight services, and a file
// an operator has grown to 10,000 lines with notes and sections of their own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "config/service_table.h"
#include "core/sample_data.h"

namespace kyr::bench {
namespace {

// A folder of its own under the system's temporary folder, removed afterwards.
class ScratchFolder {
  public:
    ScratchFolder() {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_path =
            std::filesystem::temp_directory_path() / ("kyr-ini-bench-" + std::to_string(stamp));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

// lines 0: the file holds only what the console itself writes.
std::filesystem::path WriteSettingsFile(const ScratchFolder& folder, std::size_t lines) {
    const auto path = folder.path() / "TestApp.ini";
    std::ofstream(path, std::ios::binary) << SampleSettingsFile(folder.path(), lines);
    return path;
}

void BM_LoadServices(benchmark::State& state, std::size_t lines) {
    const ScratchFolder folder;
    const auto path = WriteSettingsFile(folder, lines);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadServices(path));
    }
}
BENCHMARK_CAPTURE(BM_LoadServices, eight_services, std::size_t{0})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadServices, lines_10000, std::size_t{10000})->Unit(benchmark::kMicrosecond);

void BM_SaveServices(benchmark::State& state, std::size_t lines) {
    const ScratchFolder folder;
    const auto path = WriteSettingsFile(folder, lines);
    const ServiceTable table = SampleServices();
    for (auto _ : state) {
        const WriteResult result = SaveServices(path, table);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_SaveServices, eight_services, std::size_t{0})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveServices, lines_10000, std::size_t{10000})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kyr::bench
