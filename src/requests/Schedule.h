#pragma once

#include <QString>
#include <array>

namespace kestro::requests {

// Week days of an interval schedule, Monday (index 0, bit 1) to Sunday (index 6, bit 64).
using WeekDays = std::array<bool, 7>;

// The mask of the checked days: 2 to the power of each checked index.
qint16 weekDayMask(const WeekDays& days);

// The days a mask names, taken from Sunday down to Monday; values above 127 count Sunday for
// every further 64, anything not a sum of day bits names nothing more.
WeekDays weekDaysOfMask(qint32 mask);

// The month number when it lies from 1 to 12, else 0.
qint32 getMonths(qint16 iMonth);

// Numbers the operator typed, converted the way the schedule fields need them. Blanks around
// the number are allowed and a fraction is rounded half to even; anything else fails with the
// conversion's description ("Type mismatch", or "Overflow" outside the type's range).
qint16 toInteger(const QString& text);
qint32 toLong(const QString& text);

} // namespace kestro::requests
