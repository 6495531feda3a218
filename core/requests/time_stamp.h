#pragma once

#include <string>

namespace kyr {

// A local date and time as the request time stamp needs it.
struct LocalTime {
    int year;
    int month;    // 1..12
    int day;      // 1..31
    int weekday;  // 1 = Sunday .. 7 = Saturday
    int hour;     // 0..23
    int minute;
    int second;
};

// "Tue Mar 05 09:07:03 EDT 2024": weekday, month, two-digit day, hh:mm:ss on
// the 24-hour clock, the fixed zone text "EDT" (never computed) and the year
// unpadded. The names are fixed English abbreviations. A weekday or month out
// of range never fails: it is wrapped into 1..7 or 1..12.
std::string BuildTimeStamp(const LocalTime& t);

}  // namespace kyr
