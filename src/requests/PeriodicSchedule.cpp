/*
 * Carries a schedule between a broker process object and plain ScheduleValues, in both directions.
 * openPeriodicSchedule finds the object by its catalogue path inside a broker conversation and
 * wraps it; read, start and end then work on that wrapped object. The schedule kind decides which
 * fields are read or written, so read and start must keep matching branches.
 */
#include "requests/PeriodicSchedule.h"

#include "base/ApplicationState.h"
#include "broker/BrokerConversation.h"
#include "requests/PeriodicCatalogue.h"

namespace kestro::requests {

QString PeriodicSchedule::processName() const
{
    return periodicProcessName(m_process.path());
}

// A number outside 0 to 2 becomes an empty optional, not an error, and nextRuns reports such a
// schedule as one it cannot tell.
std::optional<ScheduleKind> PeriodicSchedule::kind()
{
    switch (m_process.getScheduleKind()) {
    case 0:
        return ScheduleKind::Interval;
    case 1:
        return ScheduleKind::Months;
    case 2:
        return ScheduleKind::Years;
    default:
        return std::nullopt;
    }
}

ScheduleReading PeriodicSchedule::read()
{
    ScheduleReading reading;
    reading.processName = processName();
    ScheduleValues& values = reading.values;
    values.start = m_process.getStartTime();
    values.kind = kind();
    // An empty kind equals none of the three, so the kind's own fields then keep their defaults
    // while start time and active state are still filled in.
    if (values.kind == ScheduleKind::Months) {
        values.monthStep = m_process.getMonthStep();
        values.day = m_process.getMonthDay();
    } else if (values.kind == ScheduleKind::Years) {
        m_process.getYearDate(values.month, values.day);
    } else if (values.kind == ScheduleKind::Interval) {
        m_process.getInterval(values.count, values.unit);
        values.weekDays = m_process.getWeekDays();
    }
    reading.active = m_process.isActive();
    return reading;
}

void PeriodicSchedule::start(const ScheduleValues& values)
{
    // The fields are set between switching off and switching on, and applyChanges comes last so
    // that it covers them all.
    m_process.setActive(false);
    m_process.setStartTime(values.start);
    if (values.kind == ScheduleKind::Months) {
        m_process.setMonthStep(values.monthStep);
        m_process.setMonthDay(values.day);
    } else if (values.kind == ScheduleKind::Years) {
        m_process.setYearDate(values.month, values.day);
    } else if (values.kind == ScheduleKind::Interval) {
        m_process.setWeekDays(values.weekDays);
        m_process.setInterval(values.count, values.unit);
    }
    m_process.setActive(true);
    m_process.applyChanges();
}

void PeriodicSchedule::end()
{
    m_process.setActive(false);
    m_process.applyChanges();
}

OpenedSchedule openPeriodicSchedule(const QString& choice, const std::function<void()>& connected,
                                    const QString& interfaceName)
{
    OpenedSchedule opened;
    const broker::BrokerOutcome outcome =
        broker::converse([&](broker::BrokerConnection& connection) {
            if (connected)
                connected();
            // An empty interface name falls back to the application state, which is read only
            // after `connected` has run.
            std::optional<broker::PeriodicProcess> process =
                connection.getDirectory().findObject(periodicScriptPath(
                    choice, interfaceName.isEmpty() ? appState().interfaceName : interfaceName));
            if (process)
                opened = {ScheduleLookup::Found, PeriodicSchedule(std::move(*process))};
            else
                opened = {ScheduleLookup::NotFound, std::nullopt};
            return broker::BrokerOutcome{};
        });
    using Kind = broker::BrokerOutcome::Kind;
    // A missing object does not come through here: the conversation ends the same way for it, and
    // the caller sees NotFound. The error is dereferenced unchecked, so both these kinds must
    // carry one.
    if (outcome.kind == Kind::Failed || outcome.kind == Kind::Cancelled)
        throw *outcome.error;
    if (outcome.kind != Kind::Done)
        return {}; // the parameters window declined, or the refused logon told
    return opened;
}

} // namespace kestro::requests
