#include "requests/NextRuns.h"

#include <QCoreApplication>

#include <algorithm>

namespace kestro::requests {

namespace {

// Placing the schedule's wall-clock time on the time line gives up after this many candidates
// that were all passed over, so that no rule can loop for ever.
constexpr int maxCandidates = 1'000'000;

qint64 offsetAt(const QTimeZone& zone, qint64 utcSeconds)
{
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::UTC));
}

// The wall-clock time as seconds since the epoch as if it were UTC.
qint64 wallSeconds(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

struct Placed {
    qint64 utc = 0;
    int flags = NoFlag;
};

// The instant a wall-clock time names in the zone: its first pass when the clock repeats it
// (RepeatedHour), the time as far on as the clock jumps when the clock skips it (SkippedHour).
Placed placeWall(const QTimeZone& zone, const QDate& date, const QTime& time)
{
    const qint64 wall = wallSeconds(date, time);
    // Zone offsets lie within +-14 hours: the offsets before and after the wall time bracket
    // every offset that can hold at it.
    const qint64 before = offsetAt(zone, wall - 14 * 3600);
    const qint64 after = offsetAt(zone, wall + 14 * 3600);
    const qint64 early = wall - std::max(before, after);
    const qint64 late = wall - std::min(before, after);
    const bool earlyFits = offsetAt(zone, early) == std::max(before, after);
    const bool lateFits = offsetAt(zone, late) == std::min(before, after);
    if (earlyFits && lateFits && early != late)
        return {early, RepeatedHour};
    if (earlyFits)
        return {early, NoFlag};
    if (lateFits)
        return {late, NoFlag};
    // In the gap: the clock as it stood before the change, carried on past it.
    return {wall - before, SkippedHour};
}

// RepeatedHour when the wall-clock time of the instant comes twice in the zone.
int repeatedFlag(const QTimeZone& zone, qint64 utc)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(utc, zone);
    const Placed placed = placeWall(zone, local.date(), local.time());
    return placed.flags & RepeatedHour;
}

bool onWeekDay(qint32 mask, const QDate& date)
{
    return (mask & (1 << (date.dayOfWeek() - 1))) != 0;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("NextRuns", text);
}

QString problemOf(const ScheduleRule& rule)
{
    if (!rule.startDate.isValid() || !rule.startTime.isValid())
        return tr("The schedule has no valid start time.");
    switch (rule.kind) {
    case ScheduleRule::Kind::Interval:
        if (rule.count < 1)
            return tr("The interval must be at least 1.");
        if (rule.unit < 0 || rule.unit > 4)
            return tr("The interval's unit is not seconds, minutes, hours, days or weeks.");
        if ((rule.weekDays & 127) == 0)
            return tr("No week day is checked: the schedule never runs.");
        return {};
    case ScheduleRule::Kind::Months:
        if (rule.monthStep < 1)
            return tr("The number of months must be at least 1.");
        if (rule.day < 1 || rule.day > 31)
            return tr("The day of the month must be from 1 to 31.");
        return {};
    case ScheduleRule::Kind::Years:
        if (rule.month < 1 || rule.month > 12)
            return tr("No month is chosen.");
        if (rule.day < 1 || rule.day > 31)
            return tr("The day of the month must be from 1 to 31.");
        return {};
    }
    return tr("The schedule's kind is not known.");
}

class Forecaster {
public:
    Forecaster(const ScheduleRule& rule, const QTimeZone& zone, const QDateTime& from, int count)
        : m_rule(rule), m_zone(zone), m_count(count),
          m_start(placeWall(zone, rule.startDate, rule.startTime).utc),
          m_from(std::max(m_start, from.toSecsSinceEpoch()))
    {
    }

    RunForecast run()
    {
        switch (m_rule.kind) {
        case ScheduleRule::Kind::Interval:
            if (m_rule.unit <= 2)
                steadyInterval();
            else
                calendarInterval();
            break;
        case ScheduleRule::Kind::Months:
            months();
            break;
        case ScheduleRule::Kind::Years:
            years();
            break;
        }
        if (m_forecast.runs.isEmpty() && m_count > 0)
            m_forecast.problem = tr("The schedule never runs on a checked week day.");
        return m_forecast;
    }

private:
    bool full() const { return m_forecast.runs.size() >= m_count; }

    void add(qint64 utc, int flags, qint32 wantedDay = 0)
    {
        m_forecast.runs.append({QDateTime::fromSecsSinceEpoch(utc, m_zone), flags, wantedDay});
    }

    // Seconds, minutes and hours go by the time line: the runs keep their spacing through a
    // clock change, so their clock times move by the hour.
    void steadyInterval()
    {
        static constexpr qint64 unitSeconds[] = {1, 60, 3600};
        const qint64 step = qint64(m_rule.count) * unitSeconds[m_rule.unit];
        qint64 k = (m_from - m_start + step - 1) / step;
        for (int candidates = 0; !full() && candidates < maxCandidates; ++candidates) {
            const qint64 utc = m_start + k * step;
            const QDate date = QDateTime::fromSecsSinceEpoch(utc, m_zone).date();
            if (onWeekDay(m_rule.weekDays, date)) {
                add(utc, repeatedFlag(m_zone, utc));
                ++k;
                continue;
            }
            // On to the first run of the next checked day.
            QDate next = date.addDays(1);
            while (!onWeekDay(m_rule.weekDays, next))
                next = next.addDays(1);
            const qint64 midnight = placeWall(m_zone, next, QTime(0, 0)).utc;
            k = std::max(k + 1, (midnight - m_start + step - 1) / step);
        }
    }

    // Days and weeks go by the calendar: the same clock time on each day it falls on.
    void calendarInterval()
    {
        const qint64 stepDays = qint64(m_rule.count) * (m_rule.unit == 4 ? 7 : 1);
        const QDate fromDate = QDateTime::fromSecsSinceEpoch(m_from, m_zone).date();
        qint64 k = std::max<qint64>(0, m_rule.startDate.daysTo(fromDate) / stepDays - 1);
        for (int candidates = 0; !full() && candidates < maxCandidates; ++candidates, ++k) {
            const QDate date = m_rule.startDate.addDays(k * stepDays);
            if (!date.isValid())
                return;
            const Placed placed = placeWall(m_zone, date, m_rule.startTime);
            if (placed.utc >= m_from && onWeekDay(m_rule.weekDays, date))
                add(placed.utc, placed.flags);
            if (stepDays % 7 == 0 && !onWeekDay(m_rule.weekDays, date))
                return; // always the same week day, and not a checked one
        }
    }

    // On the day of the month (the month's last day when it is shorter), at the start's clock
    // time, in the start's month and every monthStep months after.
    void onDayOfMonth(qint64 monthIndex)
    {
        const QDate first(int(monthIndex / 12), int(monthIndex % 12) + 1, 1);
        const int days = first.daysInMonth();
        const QDate date(first.year(), first.month(), std::min(m_rule.day, days));
        Placed placed = placeWall(m_zone, date, m_rule.startTime);
        if (m_rule.day > days)
            placed.flags |= ShortMonth;
        if (placed.utc >= m_from)
            add(placed.utc, placed.flags, m_rule.day > days ? m_rule.day : 0);
    }

    void months()
    {
        const qint64 startIndex = qint64(m_rule.startDate.year()) * 12 + m_rule.startDate.month() - 1;
        const QDate fromDate = QDateTime::fromSecsSinceEpoch(m_from, m_zone).date();
        const qint64 fromIndex = qint64(fromDate.year()) * 12 + fromDate.month() - 1;
        qint64 k = std::max<qint64>(0, (fromIndex - startIndex) / m_rule.monthStep - 1);
        for (int candidates = 0; !full() && candidates < maxCandidates; ++candidates, ++k)
            onDayOfMonth(startIndex + k * m_rule.monthStep);
    }

    void years()
    {
        const QDate fromDate = QDateTime::fromSecsSinceEpoch(m_from, m_zone).date();
        for (int year = std::max(m_rule.startDate.year(), fromDate.year() - 1);
             !full() && year < fromDate.year() + maxCandidates; ++year)
            onDayOfMonth(qint64(year) * 12 + m_rule.month - 1);
    }

    const ScheduleRule& m_rule;
    const QTimeZone& m_zone;
    int m_count;
    qint64 m_start;
    qint64 m_from;
    RunForecast m_forecast;
};

} // namespace

QString ScheduledRun::note() const
{
    QStringList notes;
    if (flags & SkippedHour)
        notes << tr("the clock skips this hour (summer time begins): it runs an hour later");
    if (flags & RepeatedHour)
        notes << tr("in the hour the clock repeats (summer time ends)");
    if (flags & ShortMonth)
        notes << tr("the month has no day %1: it runs on the month's last day").arg(wantedDay);
    return notes.join(QStringLiteral("; "));
}

RunForecast nextRuns(const ScheduleRule& rule, const QTimeZone& zone, const QDateTime& from,
                     int count)
{
    RunForecast forecast;
    forecast.problem = problemOf(rule);
    if (!forecast.problem.isEmpty() || count <= 0 || !zone.isValid())
        return forecast;
    return Forecaster(rule, zone, from, count).run();
}

} // namespace kestro::requests
