#pragma once

#include "monitor/Statement.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace kestro::monitor {

// Counts the records of a result on a worker thread, on a connection of its own opened from the
// connection string, so that a slow count never holds up the window. Starting another count or
// destroying the object abandons the one running: a count not yet begun never runs, and the
// answer of one already running is dropped. (Neither driver can interrupt a statement, so a
// running one ends on its own, off the window's thread.)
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
    // Waits until no worker runs (for tests and the program's end); false on time-out.
    static bool waitForWorkers(int timeoutMs);
    // Tests: runs on the worker before it counts, to hold a count at a known point.
    static void setBeforeCountHook(std::function<void()> hook);

Q_SIGNALS:
    void counted(int records);
    void failed(const QString& description);

private:
    struct Job;
    std::shared_ptr<Job> m_job;
};

} // namespace kestro::monitor
