#pragma once

// The values of a periodic process's schedule, without the broker connection that reads and
// writes them: what the run rule (NextRuns.h) needs, also in programs that do not link the
// console's broker client.

#include <QDateTime>
#include <array>
#include <optional>

namespace kestro::requests {

// How the broker repeats a periodic process, as its getScheduleKind numbers them.
enum class ScheduleKind { Interval = 0, Months = 1, Years = 2 };

// The values of a schedule. Only the start and the values of its kind count.
struct ScheduleValues {
    QDateTime start;
    std::optional<ScheduleKind> kind; // nullopt: a kind the console neither shows nor sets
    qint32 count = 0;                 // Interval: every count units
    qint32 unit = 0;                  // Interval: 0 seconds, 1 minutes, 2 hours, 3 days, 4 weeks
    qint32 weekDays = 0;              // Interval: the days' mask (see weekDayMask)
    qint16 monthStep = 0;             // Months: every monthStep months
    qint32 month = 0;                 // Years: 1 to 12 (0 names none)
    qint16 day = 0;                   // Months and Years: the day of the month

    bool operator==(const ScheduleValues&) const = default;
};

// Week days of an interval schedule, Monday (index 0, bit 1) to Sunday (index 6, bit 64).
using WeekDays = std::array<bool, 7>;

// The mask of the checked days: 2 to the power of each checked index.
qint16 weekDayMask(const WeekDays& days);

// The days a mask names, taken from Sunday down to Monday; values above 127 count Sunday for
// every further 64, anything not a sum of day bits names nothing more.
WeekDays weekDaysOfMask(qint32 mask);

} // namespace kestro::requests
