#pragma once

#include <QString>
#include <string_view>

namespace kyr {

// The core's texts are UTF-8 bytes; this is where they become Qt text.
inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace kyr
