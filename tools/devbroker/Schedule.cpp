/*
 * Moves a periodic process's schedule between memory, its stored JSON form and the protocol's
 * method calls. Both ways in, fromJson and invoke, check numbers with integerArgument against the
 * same ranges, so a stored file and a client are held to the same limits. A bad number is raised
 * as a RequestError: invoke lets it pass to its caller, while readStored catches it and hands
 * fromJson the text. Nothing here saves the schedule or sets a timer; that is left to the caller.
 */
#include "Schedule.h"

#include "Protocol.h"

#include <cmath>
#include <limits>

namespace kestro::devbroker {

namespace {

// Has no zone and no fraction, so text is read back as local time and milliseconds are lost on
// writing.
const QString timeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// Both bounds are inclusive; what is the phrase that error messages put after the method name.
struct Range {
    qint64 low;
    qint64 high;
    const char* what;
};

// The broker's argument types: Long is 32 bits, Integer 16 bits.
constexpr qint64 longLow = std::numeric_limits<qint32>::min();
constexpr qint64 longHigh = std::numeric_limits<qint32>::max();
constexpr qint64 integerLow = std::numeric_limits<qint16>::min();
constexpr qint64 integerHigh = std::numeric_limits<qint16>::max();

// 127 is all seven day bits together (1+2+4+8+16+32+64); 0, no day chosen, is accepted as well.
const Range weekDaysRange{0, 127, "the week-day mask"};
const Range intervalCountRange{1, longHigh, "the interval count"};
const Range intervalUnitRange{0, 4, "the interval unit (0 seconds to 4 weeks)"};
const Range monthStepRange{1, integerHigh, "the month step"};
// Serves the monthly and the yearly day alike; the day is checked by itself, without looking at
// the month.
const Range monthDayRange{1, 31, "the day of the month"};
const Range yearMonthRange{1, 12, "the month"};

// Being noreturn, it lets invoke end in a call to it with no return value after.
[[noreturn]] void refuse(qint32 code, const QString& description)
{
    throw RequestError{code, description};
}

// Comes before the arguments are read, so every index a method then uses exists.
void expectCount(const QString& method, const QJsonArray& args, qsizetype count)
{
    if (args.size() != count)
        refuse(code::badParamCount, QStringLiteral("%1 takes %2 argument(s), not %3")
                                        .arg(method)
                                        .arg(count)
                                        .arg(args.size()));
}

// An integral JSON number of the declared width, then inside the method's own range.
qint32 integerArgument(const QString& method, const QJsonValue& value, bool sixteenBits,
                       const Range& range)
{
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number)
        refuse(
            code::typeMismatch,
            QStringLiteral("%1: %2 must be a whole number").arg(method, QLatin1String(range.what)));
    // The declared width is tested before the method's own range, so each failure gets its own
    // message: for setMonthStep, 40000 does not fit a 16-bit Integer, while 0 fits but lies
    // outside 1 to 32767.
    const qint64 low = sixteenBits ? integerLow : longLow;
    const qint64 high = sixteenBits ? integerHigh : longHigh;
    if (number < double(low) || number > double(high))
        refuse(code::outOfRange, QStringLiteral("%1: %2 does not fit a %3 (got %4)")
                                     .arg(method, QLatin1String(range.what),
                                          sixteenBits ? QStringLiteral("16-bit Integer")
                                                      : QStringLiteral("32-bit Long"))
                                     .arg(number, 0, 'g', 17));
    // The width test above makes this cast well defined; converting something like 1e300 directly
    // would not be.
    const auto whole = static_cast<qint64>(number);
    if (whole < range.low || whole > range.high)
        refuse(code::outOfRange, QStringLiteral("%1: %2 must lie from %3 to %4 (got %5)")
                                     .arg(method, QLatin1String(range.what))
                                     .arg(range.low)
                                     .arg(range.high)
                                     .arg(whole));
    return static_cast<qint32>(whole);
}

// Reads one stored field: absent keeps the default, anything else must be valid.
bool readStored(const QJsonObject& object, const char* key, const Range& range, qint32& field,
                QString* error)
{
    // Only an absent key is undefined. An explicit null goes on to integerArgument and is refused
    // as the wrong type.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return true;
    try {
        // The key stands in for the method name, so a stored monthDay of 40 reads "monthDay: the
        // day of the month must lie from 1 to 31 (got 40)". The field is assigned only when the
        // check returns, and the 16-bit fields need no width test because their ranges are already
        // narrower.
        field = integerArgument(QLatin1String(key), value, false, range);
        return true;
    } catch (const RequestError& e) {
        if (error)
            *error = e.description;
        return false;
    }
}

} // namespace

QString scheduleTimeText(const QDateTime& moment)
{
    return moment.toString(timeFormat);
}

// Text that does not match the format gives an invalid QDateTime, not an exception; callers must
// test isValid().
QDateTime parseScheduleTime(const QString& text)
{
    return QDateTime::fromString(text, timeFormat);
}

QJsonObject Schedule::toJson() const
{
    return QJsonObject{
        {QStringLiteral("active"), active},
        {QStringLiteral("start"), scheduleTimeText(start)},
        {QStringLiteral("weekDays"), weekDays},
        {QStringLiteral("intervalCount"), intervalCount},
        {QStringLiteral("intervalUnit"), intervalUnit},
        {QStringLiteral("monthStep"), monthStep},
        {QStringLiteral("monthDay"), monthDay},
        {QStringLiteral("yearMonth"), yearMonth},
        {QStringLiteral("yearDay"), yearDay},
    };
}

std::optional<Schedule> Schedule::fromJson(const QJsonObject& object, int kind, QString* error)
{
    Schedule schedule;
    schedule.kind = kind;
    // The struct itself leaves start invalid, so a stored object without one gets this fixed time.
    schedule.start = QDateTime(QDate(2024, 1, 1), QTime(6, 0));
    const QJsonValue active = object.value(QStringLiteral("active"));
    if (!active.isUndefined()) {
        if (!active.isBool()) {
            if (error)
                *error = QStringLiteral("active must be true or false");
            return std::nullopt;
        }
        schedule.active = active.toBool();
    }
    const QJsonValue start = object.value(QStringLiteral("start"));
    if (!start.isUndefined()) {
        // A value that is not a string becomes an empty one here, which does not parse, so a wrong
        // type and bad text end in the same error.
        const QDateTime moment = parseScheduleTime(start.toString());
        if (!moment.isValid()) {
            if (error)
                *error = QStringLiteral("start must be a date-time yyyy-MM-ddTHH:mm:ss");
            return std::nullopt;
        }
        schedule.start = moment;
    }
    // The chain stops at the first bad field, so error describes that one alone, and the partly
    // filled schedule is dropped.
    if (!readStored(object, "weekDays", weekDaysRange, schedule.weekDays, error) ||
        !readStored(object, "intervalCount", intervalCountRange, schedule.intervalCount, error) ||
        !readStored(object, "intervalUnit", intervalUnitRange, schedule.intervalUnit, error) ||
        !readStored(object, "monthStep", monthStepRange, schedule.monthStep, error) ||
        !readStored(object, "monthDay", monthDayRange, schedule.monthDay, error) ||
        !readStored(object, "yearMonth", yearMonthRange, schedule.yearMonth, error) ||
        !readStored(object, "yearDay", monthDayRange, schedule.yearDay, error))
        return std::nullopt;
    return schedule;
}

// Method names are matched exactly, including case. Getters return the value and setters return
// null. A setter checks its arguments before it assigns, so a throw leaves the schedule as it was.
// applyChanges is not handled here and would end in unknownName.
QJsonValue Schedule::invoke(const QString& method, const QJsonArray& args)
{
    if (method == QLatin1String("isActive")) {
        expectCount(method, args, 0);
        return active;
    }
    if (method == QLatin1String("setActive")) {
        expectCount(method, args, 1);
        // No conversion is made: 1 or "true" is refused.
        if (!args.at(0).isBool())
            refuse(code::typeMismatch, QStringLiteral("setActive: the flag must be true or false"));
        active = args.at(0).toBool();
        return QJsonValue::Null;
    }
    if (method == QLatin1String("getStartTime")) {
        expectCount(method, args, 0);
        return scheduleTimeText(start);
    }
    if (method == QLatin1String("setStartTime")) {
        expectCount(method, args, 1);
        const QDateTime moment = parseScheduleTime(args.at(0).toString());
        if (!args.at(0).isString() || !moment.isValid())
            refuse(
                code::typeMismatch,
                QStringLiteral("setStartTime: the start must be a date-time yyyy-MM-ddTHH:mm:ss"));
        start = moment;
        return QJsonValue::Null;
    }
    if (method == QLatin1String("getScheduleKind")) {
        expectCount(method, args, 0);
        return kind;
    }
    if (method == QLatin1String("getWeekDays")) {
        expectCount(method, args, 0);
        return weekDays;
    }
    if (method == QLatin1String("setWeekDays")) {
        expectCount(method, args, 1);
        weekDays = integerArgument(method, args.at(0), false, weekDaysRange);
        return QJsonValue::Null;
    }
    if (method == QLatin1String("getInterval")) {
        expectCount(method, args, 0);
        return QJsonArray{intervalCount, intervalUnit};
    }
    if (method == QLatin1String("setInterval")) {
        expectCount(method, args, 2);
        // Both arguments are checked before either field changes: setInterval with 10 and 9 throws
        // on the unit and keeps the old count.
        const qint32 count = integerArgument(method, args.at(0), false, intervalCountRange);
        const qint32 unit = integerArgument(method, args.at(1), false, intervalUnitRange);
        intervalCount = count;
        intervalUnit = unit;
        return QJsonValue::Null;
    }
    if (method == QLatin1String("getMonthStep")) {
        expectCount(method, args, 0);
        return monthStep;
    }
    if (method == QLatin1String("setMonthStep")) {
        expectCount(method, args, 1);
        monthStep = integerArgument(method, args.at(0), true, monthStepRange);
        return QJsonValue::Null;
    }
    if (method == QLatin1String("getMonthDay")) {
        expectCount(method, args, 0);
        return monthDay;
    }
    if (method == QLatin1String("setMonthDay")) {
        expectCount(method, args, 1);
        monthDay = integerArgument(method, args.at(0), true, monthDayRange);
        return QJsonValue::Null;
    }
    if (method == QLatin1String("getYearDate")) {
        expectCount(method, args, 0);
        return QJsonArray{yearMonth, yearDay};
    }
    if (method == QLatin1String("setYearDate")) {
        expectCount(method, args, 2);
        // Locals again keep the pair together. The month is a Long and the day an Integer, so
        // 40000 is out of range as a month but too wide as a day.
        const qint32 month = integerArgument(method, args.at(0), false, yearMonthRange);
        const qint32 day = integerArgument(method, args.at(1), true, monthDayRange);
        yearMonth = month;
        yearDay = day;
        return QJsonValue::Null;
    }
    refuse(code::unknownName,
           QStringLiteral("the periodic process has no method \"%1\"").arg(method));
}

} // namespace kestro::devbroker
