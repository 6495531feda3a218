#include "e2e/report.h"

#include <cstdio>

namespace kyr::bench {
namespace {

std::string Format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

void PrintRow(const Row& row) {
    std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\n", row.figure.c_str(), row.measured.c_str(),
                row.baseline.c_str(), row.comparison.c_str(), row.target.c_str(),
                row.verdict.c_str());
    std::fflush(stdout);
}

void Progress(const std::string& text) {
    std::fprintf(stderr, "e2e: %s\n", text.c_str());
    std::fflush(stderr);
}

std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

std::string SignedMicros(double ns) {
    return Format("%+.1f us", ns / 1e3);
}
std::string SignedMegabytes(double kb) {
    return Format("%+.1f MB", kb / 1024.0);
}
std::string Micros(double ns) {
    return Format("%.1f us", ns / 1e3);
}
std::string Millis(double ns) {
    return Format("%.2f ms", ns / 1e6);
}
std::string Megabytes(double kb) {
    return Format("%.1f MB", kb / 1024.0);
}
std::string Times(double ratio) {
    return Format("%.2fx", ratio);
}
std::string Verdict(bool met) {
    return met ? "yes" : "NO";
}

}  // namespace kyr::bench
