#include "text/xml_chars.h"

namespace kyr {

bool XmlCanCarry(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            return false;
        }
        // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
        if (byte == 0xEF && utf8.substr(i + 1, 1) == "\xBF" && i + 2 < utf8.size() &&
            (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF')) {
            return false;
        }
    }
    return true;
}

}  // namespace kyr
