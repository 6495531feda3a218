#include "requests/time_stamp.h"

#include <array>
#include <string_view>

namespace kyr {

namespace {

constexpr std::array<std::string_view, 7> kWeekdays{"Sun", "Mon", "Tue", "Wed",
                                                    "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 1-based value wrapped into 0..count-1. Counted in a wider type, so the
// smallest int does not overflow when one is taken off.
std::size_t WrappedIndex(int oneBased, int count) {
    long long i = (static_cast<long long>(oneBased) - 1) % count;
    if (i < 0) {
        i += count;
    }
    return static_cast<std::size_t>(i);
}

// At least two digits, with a leading zero below 10.
void AppendTwoDigits(std::string& out, int value) {
    if (value >= 0 && value < 10) {
        out += '0';
    }
    out += std::to_string(value);
}

}  // namespace

std::string BuildTimeStamp(const LocalTime& t) {
    std::string out;
    out.reserve(32);
    out += kWeekdays[WrappedIndex(t.weekday, 7)];
    out += ' ';
    out += kMonths[WrappedIndex(t.month, 12)];
    out += ' ';
    AppendTwoDigits(out, t.day);
    out += ' ';
    AppendTwoDigits(out, t.hour);
    out += ':';
    AppendTwoDigits(out, t.minute);
    out += ':';
    AppendTwoDigits(out, t.second);
    out += " EDT ";
    out += std::to_string(t.year);
    return out;
}

}  // namespace kyr
