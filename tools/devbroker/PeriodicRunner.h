#pragma once

#include "EventRecorder.h"
#include "Schedule.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QTimer>
#include <map>
#include <memory>

namespace kestro::devbroker {

class BrokerState;

// Runs the active periodic processes at the times their schedules give, by the rule the console
// forecasts them with (requests/NextRuns.h), in the broker's own time zone. A run starts what the
// process runs (ScriptTree::startsOf) and writes their event rows as the broker's scripts do; it
// is logged to runs.log. Every fifth run of a process since it was made active (or the broker
// started) ends in an error, so the event viewer has failures to show; an entry marked failing fails every time.
//
// One timer per active process, re-armed after each run and whenever its schedule is applied. A
// run the broker could not make in time (it was stopped, suspended or busy) is made once, late,
// and the next run is the schedule's next one after that: missed runs are not made up.
class PeriodicRunner : public QObject {
public:
    explicit PeriodicRunner(BrokerState& state, QObject* parent = nullptr);
    ~PeriodicRunner() override;

    // Arms every process whose stored schedule is active; from then on every schedule applied
    // through the protocol arms, re-arms or ends its process.
    void start();

    // Every how many runs one ends in an error.
    static constexpr qint64 errorEvery = 5;

private:
    struct Armed {
        QString path;
        Schedule schedule;
        QTimer timer;
        QDateTime due; // the next run; invalid when the schedule has none
        qint64 runs = 0;
    };

    void applied(const QString& path, const Schedule& schedule);
    // The schedule's first run at or after from, and the timer set for it.
    void arm(Armed& armed, const QDateTime& from);
    void wait(Armed& armed);
    void wake(Armed& armed);
    // False when the process is gone from the tree: it runs no more.
    bool run(Armed& armed);

    BrokerState& m_state;
    EventRecorder m_recorder;
    QTimeZone m_zone;
    bool m_started = false;
    std::map<QString, std::unique_ptr<Armed>> m_armed;
};

} // namespace kestro::devbroker
