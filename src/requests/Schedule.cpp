/*
 * Turns what the operator typed into the whole numbers a schedule stores. The public conversions
 * pass their type's limits to toWhole, which parses, rounds and checks the range.
 */
#include "requests/Schedule.h"

#include "base/Failure.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace kestro::requests {

qint32 getMonths(qint16 iMonth)
{
    return iMonth >= 1 && iMonth <= 12 ? iMonth : 0;
}

namespace {
qint64 toWhole(const QString& text, qint64 lowest, qint64 highest)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The C locale goes first, so a dot is a decimal point whatever the workstation's settings;
    // its own notation is the fallback.
    double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::system().toDouble(trimmed, &ok);
    if (!ok || trimmed.isEmpty() || !std::isfinite(value))
        throw Failure(QStringLiteral("Type mismatch"), 13);
    const double rounded = std::nearbyint(value); // the default rounding mode is half to even
    // Checked after rounding: for qint16, 32767.4 becomes 32767 and passes, 32767.6 becomes 32768
    // and overflows.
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
