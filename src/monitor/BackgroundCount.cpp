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
    std::atomic<bool> abandoned{false};
};

namespace {

std::atomic<int> g_running{0};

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
        qAddPostRoutine([] { pool().waitForDone(); });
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

void BackgroundCount::setBeforeCountHook(std::function<void()> hook)
{
    beforeCountHook() = std::move(hook);
}

void BackgroundCount::abandon()
{
    if (!m_job)
        return;
    std::lock_guard lock(m_job->mutex);
    m_job->abandoned = true;
    m_job->receiver = nullptr;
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
    pool().start([job, connectionString, statement, hook] {
        if (hook)
            hook();
        int records = -1;
        QString failure;
        if (!job->abandoned) {
            try {
                // A connection made on this thread belongs to it.
                EventConnection connection;
                connection.open(connectionString);
                QSqlQuery query = connection.run(statement);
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
