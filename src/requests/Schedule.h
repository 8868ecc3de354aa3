#pragma once

#include "requests/ScheduleValues.h"

#include <QString>

namespace kestro::requests {

// The month number when it lies from 1 to 12, else 0.
qint32 getMonths(qint16 iMonth);

// Numbers the operator typed, converted the way the schedule fields need them. Blanks around
// the number are allowed and a fraction is rounded half to even; anything else fails with the
// conversion's description ("Type mismatch", or "Overflow" outside the type's range).
qint16 toInteger(const QString& text);
qint32 toLong(const QString& text);

} // namespace kestro::requests
