#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kyr::bench {

// One line of the results table. Printed as a tab-separated "ROW" line that
// scripts/bench.sh puts into its table; progress goes to stderr.
struct Row {
    std::string figure;
    std::string measured;
    std::string baseline;
    std::string comparison;  // ratio or difference against the baseline
    std::string target;
    std::string verdict;  // "yes", "NO", or "-" where there is no target
};

void PrintRow(const Row& row);
void Progress(const std::string& text);

// Joins the parts in order (one buffer, no temporaries).
std::string Cat(std::initializer_list<std::string_view> parts);

std::string Micros(double ns);
std::string SignedMicros(double ns);  // "+12.3 us"
std::string SignedMegabytes(double kb);
std::string Millis(double ns);
std::string Megabytes(double kb);
std::string Times(double ratio);  // "12.3x"
std::string Verdict(bool met);

}  // namespace kyr::bench
