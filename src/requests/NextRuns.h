#pragma once

#include "requests/ScheduleValues.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace kestro::requests {

// When a schedule runs, as its fields stand (docs/SCHEDULES.md writes the rule down). The start's
// date and time of day are wall-clock values of the zone; every run falls at or after the start.
//   Interval: seconds, minutes and hours step in elapsed time from the start; days and weeks step
//             on the calendar, at the start's time of day. Runs on unchecked week days are left out.
//   Months:   every monthStep months from the start's month, on day `day`, at the start's time.
//   Years:    each year on month `month`, day `day`, at the start's time.
// A day the month lacks moves to the month's last day; a wall time the spring change skips moves
// forward by the skipped hour; a wall time the autumn change repeats runs the first time.

// What is unusual about one run, told beside it in words.
enum class RunNote {
    SkippedHour,  // the wall time does not exist that day: it runs an hour later
    RepeatedHour, // the wall time happens twice that night
    MissingDay,   // the month has no such day: it runs on the month's last day
};

struct NextRun {
    QDateTime at; // in the zone asked for
    QList<RunNote> notes;
    QString words; // the notes in words, empty when there are none
};

struct RunForecast {
    QList<NextRun> runs;
    // Why there are fewer runs than asked (no week day checked, a value out of range, none
    // within the horizon); empty when every asked run was found.
    QString problem;
};

// The first `count` runs at or after `from`.
RunForecast nextRuns(const ScheduleValues& values, const QDateTime& from, int count,
                     const QTimeZone& zone);

// The time zone schedules of a build's location run in: Sweden Europe/Stockholm, Denmark
// Europe/Copenhagen; another name the system's zone.
QTimeZone locationTimeZone(const QString& location);

} // namespace kestro::requests
