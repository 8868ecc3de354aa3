#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>

namespace kestro::requests {

// A periodic process's schedule as its fields give it, in the broker's numbering. Only the
// fields of its kind count. docs/SCHEDULES.md tells how they give the run times.
struct ScheduleRule {
    enum class Kind { Interval = 0, Months = 1, Years = 2 };
    Kind kind = Kind::Interval;
    QDate startDate; // on the wall clock of the schedule's time zone
    QTime startTime;
    qint32 count = 0;    // Interval: every count units,
    qint32 unit = 0;     // 0 seconds, 1 minutes, 2 hours, 3 days, 4 weeks
    qint32 weekDays = 0; // Interval: the days it runs on, Monday 1 ... Sunday 64
    qint32 monthStep = 0; // Months: every monthStep months
    qint32 month = 0;     // Years: 1 January ... 12 December
    qint32 day = 0;       // Months and Years: the day of the month
};

// What is worth telling the operator about one run.
enum RunFlag {
    NoFlag = 0,
    SkippedHour = 1,  // its wall-clock time does not exist that day (the spring clock change):
                      // it runs an hour later on the clock
    RepeatedHour = 2, // its wall-clock time comes twice that day (the autumn clock change)
    ShortMonth = 4,   // the month has no such day: it runs on the month's last day
};

struct ScheduledRun {
    QDateTime at; // in the schedule's time zone
    int flags = NoFlag;
    qint32 wantedDay = 0; // with ShortMonth: the day the schedule names
    // The flags in words, for beside the time; empty when there are none.
    QString note() const;
};

struct RunForecast {
    QList<ScheduledRun> runs;
    // Why the schedule has no runs at all (no week day checked, a value out of range); empty
    // when it has runs.
    QString problem;
};

// The first count runs of the schedule at or after from, in the time zone.
RunForecast nextRuns(const ScheduleRule& rule, const QTimeZone& zone, const QDateTime& from,
                     int count);

} // namespace kestro::requests
