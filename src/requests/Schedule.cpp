#include "requests/Schedule.h"

#include "base/Failure.h"

#include <QLocale>
#include <cmath>
#include <limits>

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

qint32 getMonths(qint16 iMonth)
{
    return iMonth >= 1 && iMonth <= 12 ? iMonth : 0;
}

namespace {
qint64 toWhole(const QString& text, qint64 lowest, qint64 highest)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::system().toDouble(trimmed, &ok);
    if (!ok || trimmed.isEmpty() || !std::isfinite(value))
        throw Failure(QStringLiteral("Type mismatch"), 13);
    const double rounded = std::nearbyint(value); // the default rounding mode is half to even
    if (rounded < static_cast<double>(lowest) || rounded > static_cast<double>(highest))
        throw Failure(QStringLiteral("Overflow"), 6);
    return static_cast<qint64>(rounded);
}
} // namespace

qint16 toInteger(const QString& text)
{
    return static_cast<qint16>(
        toWhole(text, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

qint32 toLong(const QString& text)
{
    return static_cast<qint32>(
        toWhole(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

} // namespace kestro::requests
