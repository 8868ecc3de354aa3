#include "PeriodicRunner.h"

#include "BrokerState.h"
#include "requests/NextRuns.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>

namespace kestro::devbroker {

namespace {

// A long wait is taken in steps of at most a minute: the timer counts time the machine is
// awake, so after a suspend or a change of the clock a run comes at most this much late.
constexpr qint64 longestWaitMs = 60'000;

const QString runTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

const QString occasionalError =
    QStringLiteral("The ERP server did not answer within the time-out: the transfer was not made");

requests::ScheduleValues ruleValues(const Schedule& schedule)
{
    requests::ScheduleValues values;
    values.start = schedule.start;
    values.kind = requests::ScheduleKind(schedule.kind);
    values.count = schedule.intervalCount;
    values.unit = schedule.intervalUnit;
    values.weekDays = schedule.weekDays;
    values.monthStep = qint16(schedule.monthStep);
    if (schedule.kind == Schedule::Monthly)
        values.day = qint16(schedule.monthDay);
    if (schedule.kind == Schedule::Yearly) {
        values.month = schedule.yearMonth;
        values.day = qint16(schedule.yearDay);
    }
    return values;
}

} // namespace

PeriodicRunner::PeriodicRunner(BrokerState& state, QObject* parent)
    : QObject(parent), m_state(state), m_recorder(state), m_zone(QTimeZone::systemTimeZone())
{
}

PeriodicRunner::~PeriodicRunner()
{
    m_state.setScheduleObserver({});
}

void PeriodicRunner::start()
{
    if (m_started)
        return;
    m_started = true;
    for (const PeriodicEntry& entry : m_state.tree().periodicEntries()) {
        QString error;
        const auto schedule = m_state.schedule(entry, &error);
        if (!schedule)
            std::fprintf(stderr, "kestro-devbroker: %s: it does not run\n", qPrintable(error));
        else if (schedule->active)
            applied(entry.path, *schedule);
    }
    m_state.setScheduleObserver(
        [this](const QString& path, const Schedule& schedule) { applied(path, schedule); });
}

void PeriodicRunner::applied(const QString& path, const Schedule& schedule)
{
    if (!schedule.active) {
        m_armed.erase(path);
        return;
    }
    auto& slot = m_armed[path];
    if (!slot) {
        // Made active: its runs count from here.
        slot = std::make_unique<Armed>();
        slot->path = path;
        slot->timer.setSingleShot(true);
        slot->timer.setTimerType(Qt::PreciseTimer);
        Armed* armed = slot.get();
        connect(&slot->timer, &QTimer::timeout, this, [this, armed] { wake(*armed); });
    }
    slot->schedule = schedule;
    arm(*slot, QDateTime::currentDateTimeUtc());
}

void PeriodicRunner::arm(Armed& armed, const QDateTime& from)
{
    const requests::RunForecast forecast =
        requests::nextRuns(ruleValues(armed.schedule), from, 1, m_zone);
    if (forecast.runs.isEmpty()) {
        armed.due = {};
        armed.timer.stop();
        m_state.logRun(
            {{QStringLiteral("path"), armed.path}, {QStringLiteral("never"), forecast.problem}});
        return;
    }
    armed.due = forecast.runs.constFirst().at.toUTC();
    wait(armed);
}

void PeriodicRunner::wait(Armed& armed)
{
    const qint64 remaining = QDateTime::currentDateTimeUtc().msecsTo(armed.due);
    armed.timer.start(int(qBound(qint64(0), remaining, longestWaitMs)));
}

void PeriodicRunner::wake(Armed& armed)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (now < armed.due) {
        wait(armed); // a step of a long wait, or a clock set back
        return;
    }
    if (!run(armed)) {
        armed.due = {};
        return;
    }
    // The next run after this one, and after the time this one ended: runs missed while the
    // broker was held up (or this run took long) are left out rather than made one after the
    // other.
    arm(armed, qMax(armed.due.addMSecs(1), QDateTime::currentDateTimeUtc()));
}

bool PeriodicRunner::run(Armed& armed)
{
    const ScriptTree& tree = m_state.tree();
    const PeriodicEntry* entry = tree.periodic(armed.path);
    if (!entry) {
        m_state.logRun({{QStringLiteral("path"), armed.path},
                        {QStringLiteral("never"), QStringLiteral("no longer in the tree")}});
        return false;
    }
    const QDateTime began = QDateTime::currentDateTime();
    ++armed.runs;
    const bool failsThisTime = armed.runs % errorEvery == 0;
    QJsonArray started;
    for (const QString& statement : tree.startsOf(*entry)) {
        const Outcome* outcome = nullptr;
        const std::optional<EventRecord>* record = nullptr;
        StartedWork work;
        work.statement = statement;
        work.at = began; // every row of the run carries the run's time
        if (const ProcessEntry* process = tree.process(statement)) {
            outcome = &process->outcome;
            record = &process->record;
        } else if (const ListTaskEntry* task = tree.listTaskByStart(statement)) {
            outcome = &task->outcome;
            record = &task->record;
            work.listFolder = task->folder;
            work.listParams = m_state.listParams(task->folder);
        } else {
            continue;
        }
        started.append(statement);
        // A script error ends the start before its script records anything.
        if (outcome->errorCode || !*record)
            continue;
        work.failed = outcome->failing || failsThisTime;
        if (outcome->failing)
            work.errorDescription = outcome->failureText.isEmpty()
                                        ? QStringLiteral("the script reported an error")
                                        : outcome->failureText;
        else if (failsThisTime)
            work.errorDescription = occasionalError;
        m_recorder.record(**record, work);
    }
    m_state.logRun({{QStringLiteral("path"), armed.path},
                    {QStringLiteral("run"), armed.runs},
                    {QStringLiteral("due"), armed.due.toTimeZone(m_zone).toString(runTimeFormat)},
                    {QStringLiteral("at"), began.toTimeZone(m_zone).toString(runTimeFormat)},
                    {QStringLiteral("ms"), began.msecsTo(QDateTime::currentDateTime())},
                    {QStringLiteral("failed"), failsThisTime},
                    {QStringLiteral("started"), started}});
    return true;
}

} // namespace kestro::devbroker
