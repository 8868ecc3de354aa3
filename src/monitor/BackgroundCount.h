#pragma once

#include "monitor/BackgroundJob.h"
#include "monitor/Statement.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace kestro::monitor {

// Counts the records of a result on a worker thread, on a connection of its own opened from the
// connection string, so that a slow count never holds up the window. Starting another count or
// destroying the object abandons the one running: a count not yet begun never runs, one already
// running is stopped through its driver (sqlite3_interrupt, SQLCancel, the PostgreSQL cancel
// request), and its answer is dropped.
class BackgroundCount : public QObject {
    Q_OBJECT
public:
    explicit BackgroundCount(QObject* parent = nullptr);
    ~BackgroundCount() override;

    void start(const QString& connectionString, const Statement& statement);
    void abandon();
    // A count was started and has not answered yet.
    bool isCounting() const { return m_job != nullptr; }

    // Workers still running, abandoned ones included.
    static int runningWorkers();
    // Waits until no worker runs (for tests); false on time-out.
    static bool waitForWorkers(int timeoutMs);
    // Stops every running count and waits for the workers up to the time-out (the program's
    // end gives them a moment, no more); false when one still runs.
    static bool stopAll(int timeoutMs);
    // Tests: runs on the worker before it counts, to hold a count at a known point.
    static void setBeforeCountHook(std::function<void()> hook);

Q_SIGNALS:
    void counted(int records);
    void failed(const QString& description);

public:
    using Job = BackgroundJob<1>;

private:
    std::shared_ptr<Job> m_job;
};

} // namespace kestro::monitor
