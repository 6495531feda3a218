#include "text/caption.h"

namespace kyr {

std::string BuildCaption(std::string_view designed, int major, int minor, int revision) {
    std::string caption(designed);
    caption += ' ';
    caption += std::to_string(major);
    caption += '.';
    caption += std::to_string(minor);
    caption += '.';
    caption += std::to_string(revision);
    return caption;
}

}  // namespace kyr
