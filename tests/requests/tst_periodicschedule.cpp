/*
 * Exercises openPeriodicSchedule and the PeriodicSchedule it yields against a live broker process.
 * Before each test, init resets the application state, starts a broker and copies its address and
 * logon into that state, from which the lookups connect. Tests that write a schedule open it again
 * to look at the result, so they see what the broker holds and not what an object remembers. A
 * ScriptedPrompter records messages and answers the connection parameters window wherever a test
 * has to tell a declined or refused logon from a missing process.
 */
#include "base/ApplicationState.h"
#include "broker/Runner.h"
#include "requests/PeriodicSchedule.h"
#include "support/DevBroker.h"
#include "support/ScriptedPrompter.h"
#include "support/TestMain.h"

#include <QFile>

using namespace kestro;
using namespace kestro::requests;

// Lets ScheduleValues travel inside a QVariant, as addColumn and QFETCH require. The macro
// specialises a Qt template, so it must stay at global scope and not move into the namespace
// below.
Q_DECLARE_METATYPE(kestro::requests::ScheduleValues)

namespace {
// QVERIFY2 shows only the text it is given, so a failed comparison needs the values spelled out
// here. An absent kind prints as -1.
QString describe(const ScheduleValues& v)
{
    return QStringLiteral("start %1 kind %2 count %3 unit %4 days %5 step %6 month %7 day %8")
        .arg(v.start.toString(Qt::ISODate))
        .arg(v.kind ? static_cast<int>(*v.kind) : -1)
        .arg(v.count)
        .arg(v.unit)
        .arg(v.weekDays)
        .arg(v.monthStep)
        .arg(v.month)
        .arg(v.day);
}

ScheduleValues interval(const QDateTime& start, qint32 count, qint32 unit, qint32 weekDays)
{
    // Designated initialisers must follow the order in which ScheduleValues declares its fields,
    // and fields left out keep their defaults. The same holds for the two helpers below.
    return {.start = start,
            .kind = ScheduleKind::Interval,
            .count = count,
            .unit = unit,
            .weekDays = weekDays};
}
ScheduleValues months(const QDateTime& start, qint16 step, qint16 day)
{
    return {.start = start, .kind = ScheduleKind::Months, .monthStep = step, .day = day};
}
ScheduleValues years(const QDateTime& start, qint32 month, qint16 day)
{
    return {.start = start, .kind = ScheduleKind::Years, .month = month, .day = day};
}

// The process of the choice, which the test expects the broker to hold.
PeriodicSchedule found(const QString& choice)
{
    OpenedSchedule opened = openPeriodicSchedule(choice);
    // Cancelled and NotFound both end here with the same text, so a test that cares which of them
    // happened calls openPeriodicSchedule itself.
    if (!opened.schedule)
        throw Failure(QStringLiteral("no process for ") + choice);
    // The schedule sits in an optional inside a local variable, so the return would not move it by
    // itself; without std::move a copy would be asked for.
    return std::move(*opened.schedule);
}
} // namespace

class PeriodicScheduleTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DevBroker> m_broker;

private Q_SLOTS:
    // A fresh broker for every test, logged on for the finance interface in Sweden.
    void init()
    {
        // The reset has to come first: assigned after applyToState, an empty state would wipe the
        // broker address and logon again. When the broker does not run, QVERIFY2 leaves init
        // before anything is copied.
        appState() = ApplicationState{};
        appState().interfaceName = QStringLiteral("finance");
        appState().location = QStringLiteral("Sweden");
        m_broker = std::make_unique<test::DevBroker>();
        QVERIFY2(m_broker->isRunning(), qPrintable(m_broker->errorText()));
        m_broker->applyToState();
    }
    // Destroying the fixture stops the process and drops its temporary state folder, so a schedule
    // changed by one test is not seen by the next.
    void cleanup() { m_broker.reset(); }

    void endThenStartKeepTheSchedule()
    {
        // Every step looks the process up again. The values read after end are the ones handed to
        // start, which shows that an ended process can be resumed from its own reading.
        const ScheduleReading before = found(QStringLiteral("Lon")).read();
        QVERIFY(before.active);
        found(QStringLiteral("Lon")).end();
        const ScheduleReading ended = found(QStringLiteral("Lon")).read();
        QVERIFY(!ended.active);
        QVERIFY2(ended.values == before.values, qPrintable(describe(ended.values)));
        found(QStringLiteral("Lon")).start(ended.values);
        QVERIFY(found(QStringLiteral("Lon")).read().active);
    }

    void readsEachKind_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<ScheduleValues>("expected");
        QTest::addColumn<bool>("active");
        // The day mask 31 is 1+2+4+8+16, the five lowest bits.
        QTest::newRow("interval") << "Resax" << interval(QDateTime({2024, 1, 2}, {6, 0}), 1, 3, 31)
                                  << true;
        QTest::newRow("months") << "Lon" << months(QDateTime({2024, 1, 25}, {5, 30}), 1, 25)
                                << true;
        // The one inactive process of the three; without it a reading that reports active
        // regardless would pass.
        QTest::newRow("years") << "Twin" << years(QDateTime({2024, 12, 31}, {23, 0}), 12, 31)
                               << false;
    }
    void readsEachKind()
    {
        QFETCH(QString, choice);
        QFETCH(ScheduleValues, expected);
        QFETCH(bool, active);
        // Created before the lookup, so that messages from opening as well as from reading are
        // recorded; the last check expects none.
        test::ScriptedPrompter prompts;
        PeriodicSchedule schedule = found(choice);
        // Asked ahead of read, so the kind has to be known from opening the schedule alone.
        QCOMPARE(schedule.kind(), expected.kind);
        const ScheduleReading reading = schedule.read();
        QCOMPARE(reading.processName, QStringLiteral("pp") + choice);
        QVERIFY2(reading.values == expected, qPrintable(describe(reading.values)));
        QCOMPARE(reading.active, active);
        QVERIFY(prompts.messages.isEmpty());
    }

    void startWritesAndReadsBack_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<ScheduleValues>("values");
        // Each row differs from what readsEachKind expects of the same process, so a start that
        // stored nothing would be noticed. Here the time carries seconds, and the mask 64+1 = 65
        // sets the highest and the lowest of seven bits with a gap between them.
        QTest::newRow("interval") << "Resax"
                                  << interval(QDateTime({2026, 2, 3}, {4, 5, 6}), 4, 2, 64 + 1);
        QTest::newRow("months") << "Lon" << months(QDateTime({2026, 3, 1}, {0, 0}), 3, 15);
        QTest::newRow("years") << "Twin" << years(QDateTime({2027, 6, 30}, {12, 30}), 6, 30);
    }
    void startWritesAndReadsBack()
    {
        QFETCH(QString, choice);
        QFETCH(ScheduleValues, values);
        found(choice).start(values);
        // A new conversation reads what the broker stored.
        const ScheduleReading reading = found(choice).read();
        QVERIFY2(reading.values == values, qPrintable(describe(reading.values)));
        QVERIFY(reading.active);
    }

    // The broker refuses a value; the failure reaches the caller and nothing is applied.
    void aRefusedValueThrowsAndIsNotApplied()
    {
        PeriodicSchedule twin = found(QStringLiteral("Twin"));
        // Month 0 is asked for, while the broker held month 12 before. Reading 12 through a fresh
        // lookup shows that the refused call left the stored schedule alone.
        QVERIFY_THROWS_EXCEPTION(broker::BrokerError,
                                 twin.start(years(QDateTime({2026, 1, 1}, {1, 0}), 0, 31)));
        QCOMPARE(found(QStringLiteral("Twin")).read().values.month, 12);
    }

    // Declining the connection parameters window sends nothing; otherwise connected runs once
    // between the logon and the lookup.
    void lookupOutcomes_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<ScheduleLookup>("lookup");
        QTest::newRow("found") << "finance"
                               << "Lon" << ScheduleLookup::Found;
        // The logon works in this row and just the lookup comes back empty, so connected is still
        // expected to run once.
        QTest::newRow("choice without a process") << "Nowhere"
                                                  << "Nowhere" << ScheduleLookup::NotFound;
        QTest::newRow("connection window declined") << "finance"
                                                    << "Lon" << ScheduleLookup::Cancelled;
    }
    void lookupOutcomes()
    {
        QFETCH(QString, interfaceName);
        QFETCH(QString, choice);
        QFETCH(ScheduleLookup, lookup);
        const bool cancelled = lookup == ScheduleLookup::Cancelled;
        appState().interfaceName = interfaceName;
        // An empty password is what brings up the connection parameters window. The other rows
        // keep the password from init and expect no window.
        if (cancelled)
            appState().brokerPassword.clear();
        test::ScriptedPrompter prompts;
        // Set for every row: should the window appear where it is not expected, it is declined and
        // the comparison of the lookup fails.
        prompts.onConnectionParameters = [] { return false; };
        int connected = 0;
        const OpenedSchedule opened = openPeriodicSchedule(choice, [&] { ++connected; });
        QCOMPARE(opened.lookup, lookup);
        QCOMPARE(opened.schedule.has_value(), lookup == ScheduleLookup::Found);
        QCOMPARE(connected, cancelled ? 0 : 1);
        QCOMPARE(prompts.connectionParameterWindows, cancelled ? 1 : 0);
        QVERIFY(prompts.messages.isEmpty());
        // Nothing was asked of a periodic process.
        QVERIFY(!QFile::exists(m_broker->stateDir() + QStringLiteral("/invocations.log")));
    }

    // The schedules open as every conversation does: a refused logon is told once and the
    // parameters window opened again; nothing more is said or asked of the broker.
    void aRefusedLogonIsToldAndFindsNothing()
    {
        // Unlike an empty password, a wrong one is sent to the broker and refused, so a message
        // comes before the window. Declining that window then gives Cancelled and not an
        // exception.
        appState().brokerPassword = QStringLiteral("wrong");
        test::ScriptedPrompter prompts;
        prompts.onConnectionParameters = [] { return false; };
        int connected = 0;
        const OpenedSchedule opened =
            openPeriodicSchedule(QStringLiteral("Lon"), [&] { ++connected; });
        QCOMPARE(opened.lookup, ScheduleLookup::Cancelled);
        QVERIFY(!opened.schedule);
        QCOMPARE(connected, 0);
        // The size is compared first because QCOMPARE leaves the test on a mismatch, which keeps
        // messages[0] from being read in an empty list.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].text, broker::refusedLoginMessage);
        QCOMPARE(prompts.connectionParameterWindows, 1);
        QVERIFY(!QFile::exists(m_broker->stateDir() + QStringLiteral("/invocations.log")));
    }

    void anUnreachableBrokerThrows()
    {
        // Stopping clears the port in the fixture, but the application state keeps the old one, so
        // the lookup tries an address that the broker has left. That is reported as a BrokerError
        // and not as one of the lookup outcomes.
        m_broker->stop();
        QVERIFY_THROWS_EXCEPTION(broker::BrokerError, openPeriodicSchedule(QStringLiteral("Lon")));
    }
};

KESTRO_TEST_MAIN(PeriodicScheduleTest)
#include "tst_periodicschedule.moc"
