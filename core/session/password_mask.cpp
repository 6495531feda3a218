#include "session/password_mask.h"

namespace kyr {

std::string MaskedForRecording(std::string_view request) {
    static constexpr std::string_view kKey = "password=\"";
    std::string kept(request);
    const std::size_t key = kept.find(kKey);
    if (key == std::string::npos) {
        return kept;
    }
    const std::size_t start = key + kKey.size();
    std::size_t end = kept.find('"', start);
    if (end == std::string::npos) {
        end = kept.size();
    }
    kept.replace(start, end - start, end - start, '*');
    return kept;
}

}  // namespace kyr
