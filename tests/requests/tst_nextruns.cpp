// When a schedule runs, as its fields stand: every kind, week-day masks, both clock changes of
// 2027 in both locations' zones, month ends and leap years. The expected times are written out
// by hand from the calendar (28 March and 31 October 2027 are the change Sundays).

#include "requests/NextRuns.h"
#include "support/TestMain.h"

using namespace kestro::requests;

namespace {

// One schedule as plain integers, so that rows can also hold values out of range. Rows fill it by
// position, so the order of the members matters: {0, 1, 3} is kind 0, count 1, unit 3, with all
// week days left checked.
struct Fields {
    // 0 repeats at an interval, 1 runs on a day of the month, 2 on a day of the year.
    int kind = 0; // -1: a kind the console does not know
    int count = 0;
    // 0 seconds, 1 minutes, 2 hours, 3 days, 4 weeks.
    int unit = 0;
    // One bit per week day, from Monday as 1 to Sunday as 64: 31 is Monday to Friday, 2 is
    // Tuesday, 127 the whole week.
    int weekDays = 127;
    // Used by the monthly kind, while month below is used by the yearly one; both share day.
    int monthStep = 0;
    int month = 0;
    int day = 0;
};

// Turns a run into one line of text, so that a failed comparison shows time, offset and note
// together. The offset is what tells the two 02:30 runs of an autumn night apart.
QString shown(const NextRun& run)
{
    // Whole hours are enough, since both zones tested are one or two hours ahead of UTC: 7200
    // seconds becomes "+02".
    const int hours = run.at.offsetFromUtc() / 3600;
    QString text = run.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                   QStringLiteral(" +%1").arg(hours, 2, 10, QLatin1Char('0'));
    if (!run.words.isEmpty())
        text += QStringLiteral(" [") + run.words + QLatin1Char(']');
    return text;
}

} // namespace

// Lets Fields be a test data column. The macro has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Fields)

class NextRunsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runs_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("start"); // wall time of the zone
        QTest::addColumn<QString>("from");  // wall time of the zone, milliseconds optional
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("problem");

        // Adds each schedule once per zone, with the zone in the row's name. One expected list
        // serves both, as the two zones share their offsets and change days in the years used.
        // Rows without a problem text expect it to be empty.
        const auto row = [](const char* name, Fields fields, const char* start, const char* from,
                            int number, const QStringList& expected, const char* problem = "") {
            for (const char* zone : {"Europe/Stockholm", "Europe/Copenhagen"})
                QTest::addRow("%s, %s", name, zone)
                    << QByteArray(zone) << fields << QString::fromLatin1(start)
                    << QString::fromLatin1(from) << number << expected
                    << QString::fromLatin1(problem);
        };
        // These two texts name 02:30:00, so they fit only rows whose runs fall at that time.
        const char* skipped = "02:30:00 does not exist (the clocks go forward): runs at 03:30:00";
        const char* twiceFirst = "02:30:00 comes twice (the clocks go back): runs the first time";

        // Days: the start's time of day on the calendar, across both changes.
        row("daily over the spring change", {0, 1, 3}, "2027-03-26 02:30:00",
            "2027-03-26 02:30:00", 4,
            {"2027-03-26 02:30:00 +01", "2027-03-27 02:30:00 +01",
             QStringLiteral("2027-03-28 03:30:00 +02 [%1]").arg(skipped),
             "2027-03-29 02:30:00 +02"});
        // Asked from before the start, so the start itself is the first run. On 31 October the run
        // at +02 is taken and the repeated 02:30 at +01 is left out.
        row("daily over the autumn change", {0, 1, 3}, "2027-10-30 02:30:00",
            "2027-10-30 00:00:00", 3,
            {"2027-10-30 02:30:00 +02",
             QStringLiteral("2027-10-31 02:30:00 +02 [%1]").arg(twiceFirst),
             "2027-11-01 02:30:00 +01"});
        row("weekly over the spring change", {0, 1, 4}, "2027-03-21 02:30:00",
            "2027-03-01 00:00:00", 3,
            {"2027-03-21 02:30:00 +01", QStringLiteral("2027-03-28 03:30:00 +02 [%1]").arg(skipped),
             "2027-04-04 02:30:00 +02"});
        // 1 January 2027 is a Friday. Steps of two days give the 3rd, a Sunday, and the 9th, a
        // Saturday; both are dropped, not moved, and the count goes on from them to the 5th and
        // the 11th.
        row("every 2 days on working days", {0, 2, 3, 31}, "2027-01-01 08:00:00",
            "2027-01-01 00:00:00", 4,
            {"2027-01-01 08:00:00 +01", "2027-01-05 08:00:00 +01", "2027-01-07 08:00:00 +01",
             "2027-01-11 08:00:00 +01"});
        // The run at 08:00 on 15 June has passed by noon, so the list begins on the 16th.
        row("daily, long after the start", {0, 1, 3}, "2020-01-01 08:00:00",
            "2027-06-15 12:00:00", 2, {"2027-06-16 08:00:00 +02", "2027-06-17 08:00:00 +02"});

        // Hours, minutes and seconds: elapsed time, so the spring hour is passed through and
        // the autumn hour is run twice.
        row("every 2 seconds, asked half a second after a run", {0, 2, 0},
            "2027-01-04 08:00:00", "2027-01-04 08:00:02.500", 2,
            {"2027-01-04 08:00:04 +01", "2027-01-04 08:00:06 +01"});
        // One hour after 01:30 +01 the clock shows 03:30 +02. No run was shifted, so there is no
        // note, unlike the daily schedule.
        row("hourly over the spring change", {0, 1, 2}, "2027-03-28 00:30:00",
            "2027-03-28 00:00:00", 4,
            {"2027-03-28 00:30:00 +01", "2027-03-28 01:30:00 +01", "2027-03-28 03:30:00 +02",
             "2027-03-28 04:30:00 +02"});
        // Both 02:30 runs are listed, one hour apart, and their notes say which is which.
        row("hourly over the autumn change", {0, 1, 2}, "2027-10-31 00:30:00",
            "2027-10-31 00:00:00", 5,
            {"2027-10-31 00:30:00 +02", "2027-10-31 01:30:00 +02",
             "2027-10-31 02:30:00 +02 [02:30:00 comes twice (the clocks go back): this is the "
             "first time]",
             "2027-10-31 02:30:00 +01 [02:30:00 comes twice (the clocks go back): this is the "
             "second time]",
             "2027-10-31 03:30:00 +01"});
        // The start, 02:59:59, comes twice itself and is taken at its first time, +02. One second
        // later the clocks are back at 02:00:00 +01.
        row("every second into the repeated hour", {0, 1, 0}, "2027-10-31 02:59:59",
            "2027-10-31 01:00:00", 3,
            {"2027-10-31 02:59:59 +02 [02:59:59 comes twice (the clocks go back): runs the first "
             "time]",
             "2027-10-31 02:00:00 +01 [02:00:00 comes twice (the clocks go back): this is the "
             "second time]",
             "2027-10-31 02:00:01 +01 [02:00:01 comes twice (the clocks go back): this is the "
             "second time]"});
        // The steps are counted from Friday 23:00, and those before Sunday are passed over: 25
        // hours, or 50 steps, lead to Sunday 00:00.
        row("every 30 minutes on Sundays only", {0, 30, 1, 64}, "2027-01-01 23:00:00",
            "2027-01-01 00:00:00", 3,
            {"2027-01-03 00:00:00 +01", "2027-01-03 00:30:00 +01", "2027-01-03 01:00:00 +01"});
        row("no week day checked", {0, 1, 3, 0}, "2027-01-01 08:00:00", "2027-01-01 00:00:00", 3,
            {}, "No week day is checked: the schedule never runs.");
        // 22 March 2027 is a Monday, and steps of seven days stay on it, so the problem text can
        // name the reason.
        row("weekly from a Monday on Tuesdays only", {0, 7, 3, 2}, "2027-03-22 08:00:00",
            "2027-03-01 00:00:00", 3, {},
            "Every 7 days from a Monday never falls on a checked week day: the schedule never "
            "runs.");
        // 168 hours are seven days of elapsed time. The clock changes move the run by an hour but
        // leave it on Monday, and here the answer is the general one about the 50 years.
        row("every 168 hours from a Monday on Tuesdays only", {0, 168, 2, 2},
            "2027-03-22 08:00:00", "2027-03-01 00:00:00", 3, {},
            "No further run within 50 years.");
        row("every 0 hours", {0, 0, 2}, "2027-01-01 08:00:00", "2027-01-01 00:00:00", 3, {},
            "Every 0: the interval must be at least 1.");
        row("unit beyond weeks", {0, 1, 5}, "2027-01-01 08:00:00", "2027-01-01 00:00:00", 3, {},
            "The interval unit 5 is not one of seconds, minutes, hours, days or weeks.");

        // Months: day 31 in the months that lack it, the spring change day.
        row("monthly on the 31st", {1, 0, 0, 127, 1, 0, 31}, "2027-01-01 10:00:00",
            "2027-01-01 00:00:00", 5,
            {"2027-01-31 10:00:00 +01",
             "2027-02-28 10:00:00 +01 [February 2027 has no day 31: runs on the 28th]",
             "2027-03-31 10:00:00 +02",
             "2027-04-30 10:00:00 +02 [April 2027 has no day 31: runs on the 30th]",
             "2027-05-31 10:00:00 +02"});
        // The step counts from March, the month of the start. The shift to 03:30 belongs to the
        // March run alone; June is back at 02:30.
        row("every 3 months on the change day", {1, 0, 0, 127, 3, 0, 28}, "2027-03-01 02:30:00",
            "2027-01-01 00:00:00", 4,
            {QStringLiteral("2027-03-28 03:30:00 +02 [%1]").arg(skipped),
             "2027-06-28 02:30:00 +02", "2027-09-28 02:30:00 +02", "2027-12-28 02:30:00 +01"});
        // 10 January lies before the start on the 15th, so the first run is in February.
        row("monthly, the day before the start's", {1, 0, 0, 127, 1, 0, 10},
            "2027-01-15 10:00:00", "2027-01-01 00:00:00", 2,
            {"2027-02-10 10:00:00 +01", "2027-03-10 10:00:00 +01"});
        // Every second month from January gives the odd months, whatever month the question is
        // asked from: after 20 August the next is September, not October.
        row("monthly, well after the start", {1, 0, 0, 127, 2, 0, 5}, "2027-01-01 06:00:00",
            "2027-08-20 00:00:00", 2, {"2027-09-05 06:00:00 +02", "2027-11-05 06:00:00 +01"});
        row("every 0 months", {1, 0, 0, 127, 0, 0, 5}, "2027-01-01 06:00:00",
            "2027-01-01 00:00:00", 2, {}, "Every 0 months: the step must be at least 1.");
        row("day 0 of the month", {1, 0, 0, 127, 1, 0, 0}, "2027-01-01 06:00:00",
            "2027-01-01 00:00:00", 2, {}, "Day 0 is not a day of a month (1 to 31).");

        // Years: 29 February over a leap year, 31 October over the autumn changes.
        row("yearly on 29 February", {2, 0, 0, 127, 0, 2, 29}, "2027-01-01 12:00:00",
            "2027-01-01 00:00:00", 3,
            {"2027-02-28 12:00:00 +01 [February 2027 has no day 29: runs on the 28th]",
             "2028-02-29 12:00:00 +01",
             "2029-02-28 12:00:00 +01 [February 2029 has no day 29: runs on the 28th]"});
        // 31 October is the change Sunday in 2027 only. In 2028 and 2029 the clocks have gone back
        // some days earlier, so those runs are at +01 without a note.
        row("yearly on 31 October", {2, 0, 0, 127, 0, 10, 31}, "2027-01-01 02:30:00",
            "2027-01-01 00:00:00", 3,
            {QStringLiteral("2027-10-31 02:30:00 +02 [%1]").arg(twiceFirst),
             "2028-10-31 02:30:00 +01", "2029-10-31 02:30:00 +01"});
        // 15 March 2027 is after the moment asked from but before the start, so it does not count.
        row("yearly, this year's day before the start", {2, 0, 0, 127, 0, 3, 15},
            "2027-12-01 09:00:00", "2027-01-01 00:00:00", 2,
            {"2028-03-15 09:00:00 +01", "2029-03-15 09:00:00 +01"});
        row("month 13", {2, 0, 0, 127, 0, 13, 1}, "2027-01-01 09:00:00", "2027-01-01 00:00:00", 2,
            {}, "Month 13 is not a month of the year (1 to 12).");
        row("an unknown kind", {-1}, "2027-01-01 09:00:00", "2027-01-01 00:00:00", 2, {},
            "The broker's schedule kind is not one the console knows: its runs cannot be told.");
    }

    void runs()
    {
        QFETCH(QByteArray, zone);
        QFETCH(Fields, fields);
        QFETCH(QString, start);
        QFETCH(QString, from);
        QFETCH(int, number);
        QFETCH(QStringList, expected);
        QFETCH(QString, problem);
        const QTimeZone tz(zone);
        // Fails clearly when the machine's time zone data lacks the zone, before any run is
        // computed with it.
        QVERIFY(tz.isValid());
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        ScheduleValues values;
        // Read as a bare wall time; the zone it belongs to is handed to nextRuns() separately.
        values.start = QDateTime::fromString(start, format);
        // For kind -1 the field stays as ScheduleValues created it, which stands for a kind that
        // is not known.
        if (fields.kind >= 0)
            values.kind = static_cast<ScheduleKind>(fields.kind);
        values.count = fields.count;
        values.unit = fields.unit;
        values.weekDays = fields.weekDays;
        values.monthStep = static_cast<qint16>(fields.monthStep);
        values.month = fields.month;
        values.day = static_cast<qint16>(fields.day);
        // The format has to match the text in full, so milliseconds are added to it only when the
        // text has a point, as in "08:00:02.500".
        const QDateTime fromWall = QDateTime::fromString(
            from, from.contains(QLatin1Char('.')) ? format + QStringLiteral(".zzz") : format);
        // Takes the date and time just read and places them in the tested zone, so that the result
        // does not depend on the zone of the machine.
        const QDateTime fromInstant(fromWall.date(), fromWall.time(), tz);

        const RunForecast forecast = nextRuns(values, fromInstant, number, tz);
        QStringList got;
        for (const NextRun& run : forecast.runs)
            got << shown(run);
        QCOMPARE(got, expected);
        QCOMPARE(forecast.problem, problem);
    }

    // The notes are also given as values, one per kind of oddity.
    void notesAsValues()
    {
        const QTimeZone tz(QByteArrayLiteral("Europe/Stockholm"));
        ScheduleValues values;
        values.kind = ScheduleKind::Months;
        values.monthStep = 1;
        values.day = 31;
        // Starting on 1 April makes April, with its 30 days, the first month to lack day 31.
        values.start = QDateTime(QDate(2027, 4, 1), QTime(2, 30));
        // The copy overrides kind, month, day and start, so that its first run falls on 28 March
        // 2027 at 02:30, the hour the clocks skip.
        ScheduleValues spring = values;
        spring.kind = ScheduleKind::Years;
        spring.month = 3;
        spring.day = 28;
        spring.start = QDateTime(QDate(2027, 1, 1), QTime(2, 30));
        const QDateTime from(QDate(2027, 1, 1), QTime(0, 0), tz);
        // value(0) gives a default run when the list is empty, so a missing run fails the
        // comparison without an invalid access.
        QCOMPARE(nextRuns(values, from, 1, tz).runs.value(0).notes,
                 QList<RunNote>{RunNote::MissingDay});
        QCOMPARE(nextRuns(spring, from, 1, tz).runs.value(0).notes,
                 QList<RunNote>{RunNote::SkippedHour});
    }

    // Runs are looked for 50 years ahead: a yearly schedule asked for 100 gives those of 2027
    // to 2077 and says why there are no more.
    void fewRunsWithinTheHorizon()
    {
        const QTimeZone tz(QByteArrayLiteral("Europe/Copenhagen"));
        ScheduleValues values;
        values.kind = ScheduleKind::Years;
        values.month = 1;
        values.day = 1;
        values.start = QDateTime(QDate(2027, 1, 1), QTime(0, 0));
        const RunForecast forecast =
            nextRuns(values, QDateTime(QDate(2027, 1, 1), QTime(0, 0), tz), 100, tz);
        // Both ends count: 1 January 2077 is exactly 50 years after the moment asked from and is
        // still included.
        QCOMPARE(forecast.runs.size(), 51); // 2027 to 2077, the horizon's years
        QCOMPARE(forecast.problem, QStringLiteral("No further run within 50 years."));
    }

    void locationZones()
    {
        // These are the two zones that runs_data() puts every schedule through.
        QCOMPARE(locationTimeZone(QStringLiteral("Sweden")).id(), QByteArray("Europe/Stockholm"));
        QCOMPARE(locationTimeZone(QStringLiteral("Denmark")).id(),
                 QByteArray("Europe/Copenhagen"));
    }
};

// As the Q_OBJECT class is defined in this .cpp, its moc output is included after it.
KESTRO_TEST_MAIN(NextRunsTest)
#include "tst_nextruns.moc"
