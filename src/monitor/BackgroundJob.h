#pragma once

#include "monitor/EventConnection.h"

#include <QMetaObject>
#include <QObject>
#include <array>
#include <cstddef>
#include <mutex>

namespace kestro::monitor {

// What a worker thread shares with the object that handed it the work: the object to answer,
// and the statements the work runs (up to Statements at once). When the object abandons the
// work, no answer reaches it any more and the statements are stopped through their drivers
// (one not yet begun never runs).
template <std::size_t Statements>
class BackgroundJob {
public:
    explicit BackgroundJob(QObject* receiver) : m_receiver(receiver) {}

    void abandon()
    {
        {
            std::lock_guard lock(m_mutex);
            m_receiver = nullptr;
        }
        stop();
    }
    // Stops the statements; the receiver still hears how the work ended.
    void stop()
    {
        for (StatementCancel& statement : m_statements)
            statement.cancel();
    }
    bool isStopped() const { return m_statements.front().isCancelled(); }
    StatementCancel& statement(std::size_t index = 0) { return m_statements.at(index); }

    // Queues answer to the receiver's thread, unless the work was abandoned; Qt drops it there
    // if the receiver is gone by then.
    template <class Answer>
    void answer(Answer answer)
    {
        std::lock_guard lock(m_mutex);
        if (m_receiver)
            QMetaObject::invokeMethod(m_receiver, std::move(answer), Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    QObject* m_receiver;
    std::array<StatementCancel, Statements> m_statements;
};

} // namespace kestro::monitor
