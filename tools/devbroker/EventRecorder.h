#pragma once

#include "ScriptTree.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace kestro::devbroker {

class BrokerState;

// What one start left behind, for its event row.
struct StartedWork {
    QString statement;
    bool failed = false;
    QString errorDescription;          // of a failed start
    std::optional<QString> listFolder; // list tasks: the folder and its parameters
    QString listParams;
    QDateTime at; // when the work began (a periodic run's time); invalid: when it is recorded
};

// Writes the row the broker scripts write when a process or list task runs, into the event
// database that the entry's configuration document names (DSN or DSNPG). Only "sqlite:"
// connection strings are served; a missing document, file or table means there is nothing to
// write to, and the start goes on unrecorded, as it does when a write fails.
class EventRecorder {
public:
    explicit EventRecorder(const BrokerState& state) : m_state(state) {}
    void record(const EventRecord& record, const StartedWork& work) const;

private:
    std::optional<QString> databaseFile(const EventRecord& record) const;

    const BrokerState& m_state;
};

} // namespace kestro::devbroker
