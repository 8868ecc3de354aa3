/*
 * Converts between seven day flags and the broker's bit mask, each day's array index being its bit
 * number.
 */
#include "requests/ScheduleValues.h"

namespace kestro::requests {

qint16 weekDayMask(const WeekDays& days)
{
    qint16 mask = 0;
    for (int i = 0; i < 7; ++i)
        if (days[static_cast<size_t>(i)])
            mask = static_cast<qint16>(mask + (1 << i));
    return mask;
}

WeekDays weekDaysOfMask(qint32 mask)
{
    WeekDays days{};
    qint64 remaining = mask;
    // For 200, three rounds leave 8 and set Sunday; the loop below then finds Thursday. Zero or a
    // negative mask names no day.
    while (remaining > 63) {
        days[6] = true;
        remaining -= 64;
    }
    // Saturday (index 5) down to Tuesday (index 1): a remaining value above 2^i - 1 holds 2^i.
    for (int i = 5; i >= 1 && remaining != 0; --i) {
        const qint64 bit = qint64(1) << i;
        if (remaining > bit - 1) {
            days[static_cast<size_t>(i)] = true;
            remaining -= bit;
        }
    }
    if (remaining == 1)
        days[0] = true;
    return days;
}

} // namespace kestro::requests
