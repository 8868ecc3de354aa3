#include "monitor/BackgroundCount.h"

#include "monitor/EventConnection.h"
#include "base/Failure.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <atomic>
#include <mutex>

namespace kestro::monitor {

struct BackgroundCount::Job {
    std::mutex mutex;
    BackgroundCount* receiver = nullptr; // cleared under the mutex when abandoned
    StatementCancel cancel;              // stops the count's statement when abandoned
};

namespace {

std::atomic<int> g_running{0};

// The jobs whose workers run, so that the program's end can stop them all.
std::mutex g_jobsMutex;
QList<std::weak_ptr<BackgroundCount::Job>>& runningJobs()
{
    static QList<std::weak_ptr<BackgroundCount::Job>> jobs;
    return jobs;
}

// At the program's end a count has this long to stop after it is told to.
constexpr int kExitWaitMs = 500;

std::function<void()>& beforeCountHook()
{
    static std::function<void()> hook;
    return hook;
}

// The counts' own threads; the program waits for them when it ends, so that no worker outlives
// the database drivers.
QThreadPool& pool()
{
    static QThreadPool* threads = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(4);
        qAddPostRoutine([] { BackgroundCount::stopAll(kExitWaitMs); });
        return created;
    }();
    return *threads;
}

} // namespace

BackgroundCount::BackgroundCount(QObject* parent) : QObject(parent) {}

BackgroundCount::~BackgroundCount()
{
    abandon();
}

int BackgroundCount::runningWorkers()
{
    return g_running.load();
}

bool BackgroundCount::waitForWorkers(int timeoutMs)
{
    return pool().waitForDone(timeoutMs);
}

bool BackgroundCount::stopAll(int timeoutMs)
{
    {
        std::lock_guard lock(g_jobsMutex);
        for (const std::weak_ptr<Job>& held : runningJobs())
            if (const std::shared_ptr<Job> job = held.lock())
                job->cancel.cancel();
    }
    return pool().waitForDone(timeoutMs);
}

void BackgroundCount::setBeforeCountHook(std::function<void()> hook)
{
    beforeCountHook() = std::move(hook);
}

void BackgroundCount::abandon()
{
    if (!m_job)
        return;
    {
        std::lock_guard lock(m_job->mutex);
        m_job->receiver = nullptr;
    }
    // A count not begun never runs; one running is stopped by its driver.
    m_job->cancel.cancel();
    m_job.reset();
}

void BackgroundCount::start(const QString& connectionString, const Statement& statement)
{
    abandon();
    auto job = std::make_shared<Job>();
    job->receiver = this;
    m_job = job;
    const std::function<void()> hook = beforeCountHook();
    ++g_running;
    {
        std::lock_guard lock(g_jobsMutex);
        runningJobs().removeIf([](const std::weak_ptr<Job>& held) { return held.expired(); });
        runningJobs() << job;
    }
    pool().start([job, connectionString, statement, hook] {
        if (hook)
            hook();
        int records = -1;
        QString failure;
        if (!job->cancel.isCancelled()) {
            try {
                // A connection made on this thread belongs to it.
                EventConnection connection;
                connection.open(connectionString);
                QSqlQuery query = connection.run(statement, &job->cancel);
                if (!query.next())
                    throw Failure(query.lastError().text());
                records = query.value(0).toInt();
            } catch (const Failure& error) {
                failure = error.description();
            }
        }
        {
            std::lock_guard lock(job->mutex);
            if (BackgroundCount* receiver = job->receiver) {
                // Queued to the window's thread; dropped there if the receiver is gone by then.
                QMetaObject::invokeMethod(
                    receiver,
                    [receiver, job, records, failure] {
                        if (receiver->m_job != job)
                            return;
                        receiver->m_job.reset();
                        if (records >= 0)
                            Q_EMIT receiver->counted(records);
                        else
                            Q_EMIT receiver->failed(failure);
                    },
                    Qt::QueuedConnection);
            }
        }
        --g_running;
    });
}

} // namespace kestro::monitor
