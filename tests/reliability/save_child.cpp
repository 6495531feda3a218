// Saves two different service tables in turn, as fast as it can, until it is
// killed; prints "ready" once the first save is done.
#include <cstdio>
#include <filesystem>

#include "config/service_table.h"

namespace {

kyr::ServiceTable TableNamed(const char* stem) {
    kyr::ServiceTable table = kyr::LoadServices(std::filesystem::path());
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i].ServiceName = std::string(stem) + std::to_string(i + 1);
        // Long values make each save take long enough to be caught in the middle.
        table[i].InputLineId = std::string(4000, static_cast<char>('a' + i));
    }
    return table;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kyr_save_child SETTINGS_FILE\n");
        return 2;
    }
    const std::filesystem::path path = argv[1];
    const kyr::ServiceTable tables[2] = {TableNamed("Alpha "), TableNamed("Beta ")};
    for (unsigned long n = 0;; ++n) {
        if (!kyr::SaveServices(path, tables[n % 2]).ok) {
            return 1;
        }
        if (n == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
}
