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
                job->stop();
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
    m_job->abandon();
    m_job.reset();
}

void BackgroundCount::start(const QString& connectionString, const Statement& statement)
{
    abandon();
    auto job = std::make_shared<Job>(this);
    m_job = job;
    const std::function<void()> hook = beforeCountHook();
    ++g_running;
    {
        std::lock_guard lock(g_jobsMutex);
        runningJobs().removeIf([](const std::weak_ptr<Job>& held) { return held.expired(); });
        runningJobs() << job;
    }
    pool().start([this, job, connectionString, statement, hook] {
        if (hook)
            hook();
        int records = -1;
        QString failure;
        if (!job->isStopped()) {
            try {
                // A connection made on this thread belongs to it.
                EventConnection connection;
                connection.open(connectionString);
                QSqlQuery query = connection.run(statement, &job->statement());
                if (!query.next())
                    throw Failure(query.lastError().text());
                records = query.value(0).toInt();
            } catch (const Failure& error) {
                failure = error.description();
            }
        }
        job->answer([this, job, records, failure] {
            if (m_job != job)
                return;
            m_job.reset();
            if (records >= 0)
                Q_EMIT counted(records);
            else
                Q_EMIT failed(failure);
        });
        --g_running;
    });
}

} // namespace kestro::monitor
