#include "capture/capture_sniff.h"

#include <array>
#include <fstream>

namespace kyr::capture {

bool StartsLikeCapture(std::string_view firstBytes) {
    static constexpr std::array<std::string_view, 5> kMagics = {
        std::string_view("\xd4\xc3\xb2\xa1", 4), std::string_view("\xa1\xb2\xc3\xd4", 4),
        std::string_view("\x4d\x3c\xb2\xa1", 4), std::string_view("\xa1\xb2\x3c\x4d", 4),
        std::string_view("\x0a\x0d\x0d\x0a", 4)};
    const std::string_view magic = firstBytes.substr(0, 4);
    for (const std::string_view m : kMagics) {
        if (magic == m) {
            return true;
        }
    }
    return false;
}

bool LooksLikeCapture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<char, 4> first{};
    if (!in.read(first.data(), first.size())) {
        return false;
    }
    return StartsLikeCapture(std::string_view(first.data(), first.size()));
}

std::string UnreadLinkTypeText(const std::string& dltText) {
    return "link type " + dltText +
           " is not read; captures of Ethernet, Linux cooked (v1, v2), loopback and raw IP are";
}

}  // namespace kyr::capture
