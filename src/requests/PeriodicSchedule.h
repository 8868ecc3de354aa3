#pragma once

#include "broker/BrokerClient.h"
#include "requests/ScheduleValues.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace kestro::requests {

// A process's schedule as read from the broker.
struct ScheduleReading {
    QString processName; // the broker's name for it, the last segment of its path
    ScheduleValues values;
    bool active = false;
};

// The periodic process of one process choice of the logged-in interface, found on its broker.
// Each call is one exchange with the broker; a broker failure throws its BrokerError.
class PeriodicSchedule {
public:
    explicit PeriodicSchedule(broker::PeriodicProcess process) : m_process(std::move(process)) {}

    QString processName() const;
    std::optional<ScheduleKind> kind();
    ScheduleReading read();
    // Deactivates the process, writes the start and the values of values.kind (the process's
    // own kind, as kind() answers), activates it again and applies the changes.
    void start(const ScheduleValues& values);
    // Deactivates the process and applies the change.
    void end();

private:
    broker::PeriodicProcess m_process;
};

enum class ScheduleLookup {
    Cancelled, // the connection parameters window was declined (nothing was sent), or the
               // logon was refused (told, and the parameters window opened again)
    NotFound,  // the broker holds no process for the choice
    Found,
};

struct OpenedSchedule {
    ScheduleLookup lookup = ScheduleLookup::Cancelled;
    std::optional<PeriodicSchedule> schedule; // when Found
};

// Asks for the connection parameters while they are incomplete, logs on to the broker of the
// application state (broker::converse), calls connected, and looks up the
// process of the choice (see periodicScriptPath) of the interface named (empty: the logged-in
// one; a group login names the one its window works on). Any other broker failure, a cancelled
// wait too, is thrown as its BrokerError.
OpenedSchedule openPeriodicSchedule(const QString& choice,
                                    const std::function<void()>& connected = {},
                                    const QString& interfaceName = QString());

} // namespace kestro::requests
