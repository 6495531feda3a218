#include "console/local_clock.h"

#include <QDateTime>

namespace kyr {

LocalTime NowLocal() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    // Qt counts Monday as 1 and Sunday as 7; the time stamp counts Sunday as 1.
    const int weekday = date.dayOfWeek() % 7 + 1;
    return LocalTime{date.year(), date.month(),  date.day(),   weekday,
                     time.hour(), time.minute(), time.second()};
}

}  // namespace kyr
