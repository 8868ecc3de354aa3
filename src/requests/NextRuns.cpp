#include "requests/NextRuns.h"

#include <QLocale>

#include <algorithm>
#include <array>

namespace kestro::requests {

namespace {

// How far ahead runs are looked for, and how many candidate times at most, so that a schedule
// whose runs all fall on unchecked days answers at once instead of searching for ever.
constexpr int horizonYears = 50;
constexpr int maxCandidates = 1'000'000;

// A wall-clock time of the zone made an instant.
struct Placed {
    QDateTime at;
    bool skipped = false;  // the wall time does not exist: moved forward by the gap
    bool repeated = false; // the wall time exists twice: `at` is the first
};

Placed place(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    const QDateTime wall(date, time, QTimeZone::utc()); // the wall time read as if UTC
    // Transitions are months apart: the offsets a day either side are the only candidates.
    const int before = zone.offsetFromUtc(wall.addDays(-1));
    const int after = zone.offsetFromUtc(wall.addDays(1));
    QList<QDateTime> valid;
    for (const int offset : {before, after}) {
        const QDateTime instant = wall.addSecs(-offset);
        if (zone.offsetFromUtc(instant) == offset && !valid.contains(instant))
            valid.append(instant);
    }
    std::sort(valid.begin(), valid.end());
    Placed placed;
    if (valid.isEmpty()) {
        // In the spring gap: read with the offset before the change, it lands the gap later.
        placed.at = wall.addSecs(-before).toTimeZone(zone);
        placed.skipped = true;
        return placed;
    }
    placed.at = valid.first().toTimeZone(zone);
    placed.repeated = valid.size() > 1;
    return placed;
}

QString clockText(const QTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

QString monthName(int month) { return QLocale(QLocale::English).monthName(month); }

struct Builder {
    const QTimeZone& zone;
    QDateTime from;
    int count;
    RunForecast forecast;

    bool full() const { return forecast.runs.size() >= count; }

    // A run at a wall time (the calendar kinds); `lackingDay` is the asked day when the month
    // lacks it.
    void addWall(const QDate& date, const QTime& time, int lackingDay = 0)
    {
        const Placed placed = place(date, time, zone);
        if (placed.at < from)
            return;
        NextRun run;
        run.at = placed.at;
        QStringList words;
        if (lackingDay != 0) {
            run.notes << RunNote::MissingDay;
            words << QStringLiteral("%1 %2 has no day %3: runs on the %4th")
                         .arg(monthName(date.month()))
                         .arg(date.year())
                         .arg(lackingDay)
                         .arg(date.day());
        }
        if (placed.skipped) {
            run.notes << RunNote::SkippedHour;
            words << QStringLiteral("%1 does not exist (the clocks go forward): runs at %2")
                         .arg(clockText(time), clockText(placed.at.time()));
        }
        if (placed.repeated) {
            run.notes << RunNote::RepeatedHour;
            words << QStringLiteral("%1 comes twice (the clocks go back): runs the first time")
                         .arg(clockText(time));
        }
        run.words = words.join(QStringLiteral("; "));
        forecast.runs.append(run);
    }

    // A run at an instant (the elapsed-time units).
    void addInstant(const QDateTime& instant)
    {
        NextRun run;
        run.at = instant.toTimeZone(zone);
        const Placed first = place(run.at.date(), run.at.time(), zone);
        if (first.repeated) {
            run.notes << RunNote::RepeatedHour;
            run.words =
                QStringLiteral("%1 comes twice (the clocks go back): this is the %2 time")
                    .arg(clockText(run.at.time()),
                         first.at == run.at ? QStringLiteral("first") : QStringLiteral("second"));
        }
        forecast.runs.append(run);
    }
};

constexpr std::array<const char*, 7> dayNames{"Monday",   "Tuesday", "Wednesday", "Thursday",
                                              "Friday",   "Saturday", "Sunday"};

void intervalRuns(const ScheduleValues& values, const QDateTime& start, Builder& b)
{
    const WeekDays days = weekDaysOfMask(values.weekDays);
    if (std::none_of(days.begin(), days.end(), [](bool on) { return on; })) {
        b.forecast.problem = QStringLiteral("No week day is checked: the schedule never runs.");
        return;
    }
    if (values.count <= 0) {
        b.forecast.problem =
            QStringLiteral("Every %1: the interval must be at least 1.").arg(values.count);
        return;
    }
    const auto checked = [&](const QDate& date) { return days[size_t(date.dayOfWeek() - 1)]; };
    const QDateTime horizon = b.from.addYears(horizonYears);
    static constexpr std::array<qint64, 3> unitSeconds{1, 60, 3600};
    if (values.unit >= 0 && values.unit <= 2) {
        // Elapsed time: each run is the interval after the one before, whatever the clock shows.
        const qint64 step = values.count * unitSeconds[size_t(values.unit)];
        const QDateTime first = place(start.date(), start.time(), b.zone).at;
        // In milliseconds: a moment a fraction of a second after a run is past it.
        const auto stepAtOrAfter = [&](const QDateTime& moment) -> qint64 {
            const qint64 elapsed = first.msecsTo(moment);
            const qint64 stepMs = step * 1000;
            return elapsed <= 0 ? 0 : (elapsed + stepMs - 1) / stepMs;
        };
        qint64 k = stepAtOrAfter(b.from);
        for (int examined = 0; !b.full() && examined < maxCandidates; ++examined) {
            const QDateTime run = first.addSecs(k * step).toTimeZone(b.zone);
            if (run > horizon)
                break;
            if (checked(run.date())) {
                if (k == 0)
                    b.addWall(start.date(), start.time()); // the start itself, as typed
                else
                    b.addInstant(run);
                ++k;
            } else {
                // On to the first step of the next day.
                const QDateTime midnight = place(run.date().addDays(1), QTime(0, 0), b.zone).at;
                k = std::max(k + 1, stepAtOrAfter(midnight));
            }
        }
    } else if (values.unit == 3 || values.unit == 4) {
        // Calendar days at the start's time of day, also across a clock change.
        const qint64 stepDays = qint64(values.count) * (values.unit == 4 ? 7 : 1);
        bool meets = false;
        for (qint64 j = 0; j < 7; ++j)
            meets = meets || checked(start.date().addDays(j * stepDays));
        if (!meets) {
            b.forecast.problem =
                QStringLiteral("Every %1 days from a %2 never falls on a checked week day: the "
                               "schedule never runs.")
                    .arg(stepDays)
                    .arg(QLatin1String(dayNames[size_t(start.date().dayOfWeek() - 1)]));
            return;
        }
        const qint64 behind = start.date().daysTo(b.from.toTimeZone(b.zone).date());
        qint64 j = behind <= 0 ? 0 : std::max<qint64>(0, behind / stepDays - 1);
        for (int examined = 0; !b.full() && examined < maxCandidates; ++examined, ++j) {
            const QDate date = start.date().addDays(j * stepDays);
            if (place(date, start.time(), b.zone).at > horizon)
                break;
            if (checked(date))
                b.addWall(date, start.time());
        }
    } else {
        b.forecast.problem =
            QStringLiteral("The interval unit %1 is not one of seconds, minutes, hours, days or "
                           "weeks.")
                .arg(values.unit);
    }
}

bool dayInRange(qint32 day, Builder& b)
{
    if (day >= 1 && day <= 31)
        return true;
    b.forecast.problem = QStringLiteral("Day %1 is not a day of a month (1 to 31).").arg(day);
    return false;
}

// The asked day in a month, or the month's last day when it has fewer.
void addDayOfMonth(int year, int month, int day, const QTime& time, Builder& b)
{
    const int last = QDate(year, month, 1).daysInMonth();
    b.addWall(QDate(year, month, std::min(day, last)), time, day > last ? day : 0);
}

void monthRuns(const ScheduleValues& values, const QDateTime& start, Builder& b)
{
    if (values.monthStep <= 0) {
        b.forecast.problem =
            QStringLiteral("Every %1 months: the step must be at least 1.").arg(values.monthStep);
        return;
    }
    if (!dayInRange(values.day, b))
        return;
    const QDate firstMonth(start.date().year(), start.date().month(), 1);
    const QDate fromDate = b.from.toTimeZone(b.zone).date();
    const int behind = (fromDate.year() - firstMonth.year()) * 12 + fromDate.month() -
                       firstMonth.month();
    const QDateTime startAt = place(start.date(), start.time(), b.zone).at;
    const QDateTime horizon = b.from.addYears(horizonYears);
    for (int j = behind <= 0 ? 0 : std::max(0, behind / values.monthStep - 1); !b.full(); ++j) {
        const QDate month = firstMonth.addMonths(j * values.monthStep);
        if (QDateTime(month, QTime(0, 0), b.zone) > horizon)
            break;
        const int before = int(b.forecast.runs.size());
        addDayOfMonth(month.year(), month.month(), values.day, start.time(), b);
        // A day before the start's in the start's own month is not a run.
        if (b.forecast.runs.size() > before && b.forecast.runs.last().at < startAt)
            b.forecast.runs.removeLast();
    }
}

void yearRuns(const ScheduleValues& values, const QDateTime& start, Builder& b)
{
    if (values.month < 1 || values.month > 12) {
        b.forecast.problem =
            QStringLiteral("Month %1 is not a month of the year (1 to 12).").arg(values.month);
        return;
    }
    if (!dayInRange(values.day, b))
        return;
    const QDateTime startAt = place(start.date(), start.time(), b.zone).at;
    const int fromYear = b.from.toTimeZone(b.zone).date().year();
    const int lastYear = fromYear + horizonYears;
    for (int year = std::max(start.date().year(), fromYear - 1); !b.full() && year <= lastYear;
         ++year) {
        const int before = int(b.forecast.runs.size());
        addDayOfMonth(year, values.month, values.day, start.time(), b);
        if (b.forecast.runs.size() > before && b.forecast.runs.last().at < startAt)
            b.forecast.runs.removeLast();
    }
}

} // namespace

RunForecast nextRuns(const ScheduleValues& values, const QDateTime& from, int count,
                     const QTimeZone& zone)
{
    Builder b{zone, from, count, {}};
    const QDateTime start(values.start.date(), values.start.time());
    if (!values.start.isValid()) {
        b.forecast.problem = QStringLiteral("The start date and time are not valid.");
        return b.forecast;
    }
    if (!values.kind) {
        b.forecast.problem = QStringLiteral("The broker's schedule kind is not one the console "
                                            "knows: its runs cannot be told.");
        return b.forecast;
    }
    switch (*values.kind) {
    case ScheduleKind::Interval: intervalRuns(values, start, b); break;
    case ScheduleKind::Months: monthRuns(values, start, b); break;
    case ScheduleKind::Years: yearRuns(values, start, b); break;
    }
    if (b.forecast.problem.isEmpty() && !b.full())
        b.forecast.problem =
            QStringLiteral("No further run within %1 years.").arg(horizonYears);
    return b.forecast;
}

QTimeZone locationTimeZone(const QString& location)
{
    if (location.compare(QLatin1String("Denmark"), Qt::CaseInsensitive) == 0)
        return QTimeZone(QByteArrayLiteral("Europe/Copenhagen"));
    if (location.compare(QLatin1String("Sweden"), Qt::CaseInsensitive) == 0)
        return QTimeZone(QByteArrayLiteral("Europe/Stockholm"));
    return QTimeZone::systemTimeZone();
}

} // namespace kestro::requests
