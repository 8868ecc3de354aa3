// When a schedule runs: each kind, week-day masks, both clock changes of 2027 in the two
// locations' zones, month ends and leap years. The expected times are written out by hand, in
// UTC with the clock time of the zone beside them.
#include "requests/NextRuns.h"
#include "support/TestMain.h"

#include <QtTest>

using namespace kestro::requests;

namespace {
using Kind = ScheduleRule::Kind;

QString described(const ScheduledRun& run)
{
    QString text = run.at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm")) + QStringLiteral("Z ") +
                   run.at.toString(QStringLiteral("HH:mm"));
    if (run.flags & SkippedHour)
        text += QStringLiteral(" skipped");
    if (run.flags & RepeatedHour)
        text += QStringLiteral(" repeated");
    if (run.flags & ShortMonth)
        text += QStringLiteral(" short:%1").arg(run.wantedDay);
    return text;
}
} // namespace

class tst_nextruns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runs_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("start"); // the zone's clock
        QTest::addColumn<QList<int>>("values"); // count, unit, weekDays, monthStep, month, day
        QTest::addColumn<QString>("from");     // UTC; empty: from the start
        QTest::addColumn<QStringList>("expected");

        const QByteArray stockholm("Europe/Stockholm");
        const QByteArray copenhagen("Europe/Copenhagen");
        const int interval = int(Kind::Interval);
        const int months = int(Kind::Months);
        const int years = int(Kind::Years);

        // Hours go by the time line: the run after 01:30 is an hour later, 03:30 on the clock.
        QTest::newRow("hourly through the spring change")
            << stockholm << interval << QStringLiteral("2027-03-28 00:30") << QList<int>{1, 2, 127, 0, 0, 0} << QString()
            << QStringList{"2027-03-27T23:30Z 00:30", "2027-03-28T00:30Z 01:30",
                           "2027-03-28T01:30Z 03:30", "2027-03-28T02:30Z 04:30"};
        // Days go by the calendar: 02:30 does not exist on 28 March, so that run is at 03:30.
        QTest::newRow("daily 02:30 through the spring change")
            << stockholm << interval << QStringLiteral("2027-03-27 02:30") << QList<int>{1, 3, 127, 0, 0, 0} << QString()
            << QStringList{"2027-03-27T01:30Z 02:30", "2027-03-28T01:30Z 03:30 skipped",
                           "2027-03-29T00:30Z 02:30"};
        QTest::newRow("daily 02:30 through the spring change, Copenhagen")
            << copenhagen << interval << QStringLiteral("2027-03-27 02:30") << QList<int>{1, 3, 127, 0, 0, 0} << QString()
            << QStringList{"2027-03-27T01:30Z 02:30", "2027-03-28T01:30Z 03:30 skipped",
                           "2027-03-29T00:30Z 02:30"};
        // 02:30 comes twice on 31 October: the run is at its first pass.
        QTest::newRow("daily 02:30 through the autumn change")
            << stockholm << interval << QStringLiteral("2027-10-30 02:30") << QList<int>{1, 3, 127, 0, 0, 0} << QString()
            << QStringList{"2027-10-30T00:30Z 02:30", "2027-10-31T00:30Z 02:30 repeated",
                           "2027-11-01T01:30Z 02:30"};
        QTest::newRow("every 30 minutes through the autumn change, Copenhagen")
            << copenhagen << interval << QStringLiteral("2027-10-31 01:30") << QList<int>{30, 1, 127, 0, 0, 0} << QString()
            << QStringList{"2027-10-30T23:30Z 01:30", "2027-10-31T00:00Z 02:00 repeated",
                           "2027-10-31T00:30Z 02:30 repeated", "2027-10-31T01:00Z 02:00 repeated",
                           "2027-10-31T01:30Z 02:30 repeated", "2027-10-31T02:00Z 03:00"};
        QTest::newRow("Mondays and Fridays, daily from a Wednesday")
            << stockholm << interval << QStringLiteral("2027-12-01 09:00") << QList<int>{1, 3, 1 + 16, 0, 0, 0} << QString()
            << QStringList{"2027-12-03T08:00Z 09:00", "2027-12-06T08:00Z 09:00", "2027-12-10T08:00Z 09:00"};
        // Monday to Friday: the weekend passes, Monday's runs keep the start's spacing.
        QTest::newRow("every 15 minutes on working days, over a weekend")
            << stockholm << interval << QStringLiteral("2027-12-03 23:30") << QList<int>{15, 1, 31, 0, 0, 0} << QString()
            << QStringList{"2027-12-03T22:30Z 23:30", "2027-12-03T22:45Z 23:45",
                           "2027-12-05T23:00Z 00:00", "2027-12-05T23:15Z 00:15"};
        QTest::newRow("hourly, asked from a later moment")
            << stockholm << interval << QStringLiteral("2027-01-01 00:00") << QList<int>{1, 2, 127, 0, 0, 0}
            << QStringLiteral("2027-06-01T10:10:00Z") << QStringList{"2027-06-01T11:00Z 13:00", "2027-06-01T12:00Z 14:00"};
        QTest::newRow("every 2 weeks")
            << stockholm << interval << QStringLiteral("2027-03-15 12:00") << QList<int>{2, 4, 127, 0, 0, 0} << QString()
            << QStringList{"2027-03-15T11:00Z 12:00", "2027-03-29T10:00Z 12:00", "2027-04-12T10:00Z 12:00"};
        QTest::newRow("monthly on the 31st")
            << stockholm << months << QStringLiteral("2027-01-31 10:00") << QList<int>{0, 0, 0, 1, 0, 31} << QString()
            << QStringList{"2027-01-31T09:00Z 10:00", "2027-02-28T09:00Z 10:00 short:31",
                           "2027-03-31T08:00Z 10:00", "2027-04-30T08:00Z 10:00 short:31",
                           "2027-05-31T08:00Z 10:00"};
        // The start's own month counts only when its day comes after the start.
        QTest::newRow("every 3 months on the 15th, started after the 15th")
            << stockholm << months << QStringLiteral("2027-11-20 06:00") << QList<int>{0, 0, 0, 3, 0, 15} << QString()
            << QStringList{"2028-02-15T05:00Z 06:00", "2028-05-15T04:00Z 06:00", "2028-08-15T04:00Z 06:00"};
        QTest::newRow("every 12 months on the 29th from January 2027, asked from 2031")
            << copenhagen << months << QStringLiteral("2027-01-29 00:15") << QList<int>{0, 0, 0, 12, 0, 29}
            << QStringLiteral("2031-01-01T00:00:00Z") << QStringList{"2031-01-28T23:15Z 00:15", "2032-01-28T23:15Z 00:15"};
        QTest::newRow("yearly on 29 February")
            << stockholm << years << QStringLiteral("2027-01-01 08:00") << QList<int>{0, 0, 0, 0, 2, 29} << QString()
            << QStringList{"2027-02-28T07:00Z 08:00 short:29", "2028-02-29T07:00Z 08:00",
                           "2029-02-28T07:00Z 08:00 short:29"};
        QTest::newRow("yearly on 31 October at 02:30")
            << stockholm << years << QStringLiteral("2027-06-01 02:30") << QList<int>{0, 0, 0, 0, 10, 31} << QString()
            << QStringList{"2027-10-31T00:30Z 02:30 repeated", "2028-10-31T01:30Z 02:30"};
    }

    void runs()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, kind);
        QFETCH(QString, start);
        QFETCH(QList<int>, values);
        QFETCH(QString, from);
        QFETCH(QStringList, expected);
        const QTimeZone timeZone(zone);
        QVERIFY(timeZone.isValid());
        const QDateTime startTime = QDateTime::fromString(start, QStringLiteral("yyyy-MM-dd HH:mm"));
        ScheduleRule rule;
        rule.kind = Kind(kind);
        rule.startDate = startTime.date();
        rule.startTime = startTime.time();
        rule.count = values[0];
        rule.unit = values[1];
        rule.weekDays = values[2];
        rule.monthStep = values[3];
        rule.month = values[4];
        rule.day = values[5];
        const QDateTime fromTime = from.isEmpty()
                                       ? QDateTime(rule.startDate, rule.startTime, timeZone)
                                       : QDateTime::fromString(from, Qt::ISODate);
        const RunForecast forecast = nextRuns(rule, timeZone, fromTime, int(expected.size()));
        QCOMPARE(forecast.problem, QString());
        QStringList got;
        for (const ScheduledRun& run : forecast.runs) {
            got << described(run);
            QCOMPARE(run.at.timeZone(), timeZone);
            QCOMPARE(run.note().isEmpty(), run.flags == NoFlag);
        }
        QCOMPARE(got, expected);
    }

    // Schedules that never run say why, and give no times.
    void neverRuns_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("values"); // count, unit, weekDays, monthStep, month, day
        QTest::addColumn<QString>("reason");
        QTest::newRow("no week day checked")
            << int(Kind::Interval) << QList<int>{1, 2, 0, 0, 0, 0} << QStringLiteral("No week day");
        // 2027-12-01 is a Wednesday; every week from it never falls on a Monday.
        QTest::newRow("weekly on a day that is not checked")
            << int(Kind::Interval) << QList<int>{1, 4, 1, 0, 0, 0} << QStringLiteral("never runs");
        QTest::newRow("interval of 0")
            << int(Kind::Interval) << QList<int>{0, 1, 127, 0, 0, 0} << QStringLiteral("at least 1");
        QTest::newRow("no month") << int(Kind::Years) << QList<int>{0, 0, 0, 0, 0, 5}
                                  << QStringLiteral("No month");
        QTest::newRow("day 32") << int(Kind::Months) << QList<int>{0, 0, 0, 1, 0, 32}
                                << QStringLiteral("from 1 to 31");
    }

    void neverRuns()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, values);
        QFETCH(QString, reason);
        const QTimeZone zone("Europe/Stockholm");
        ScheduleRule rule{Kind(kind), QDate(2027, 12, 1), QTime(9, 0), values[0], values[1],
                          values[2], values[3], values[4], values[5]};
        const RunForecast forecast =
            nextRuns(rule, zone, QDateTime(QDate(2027, 12, 1), QTime(9, 0), zone), 10);
        QVERIFY(forecast.runs.isEmpty());
        QVERIFY2(forecast.problem.contains(reason), qPrintable(forecast.problem));
    }
};

KESTRO_TEST_MAIN(tst_nextruns)
#include "tst_nextruns.moc"
