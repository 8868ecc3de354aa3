/*
 * Keeps a thread's events running while it waits, by pausing in a nested event loop that wake(), a
 * deadline or cancel() ends. Waits form a chain per thread, each remembering the one outside it,
 * and those on the application's thread are reported to the observer. runOnWorker puts a job on
 * its own thread and builds such a wait only when the job outlasts a short plain wait.
 */
#include "base/Wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace kestro {

namespace {
thread_local OperatorWait* innermost = nullptr;
WaitObserver* observer = nullptr;
} // namespace

bool isCancellation(const std::exception& failure)
{
    const auto* known = dynamic_cast<const Failure*>(&failure);
    // A plain Failure with this code and text counts too; the same code with another text does
    // not.
    return known && known->code() == cancelledCode && known->description() == cancelledText;
}

void setWaitObserver(WaitObserver* installed)
{
    observer = installed;
}

namespace {
// The operator sees the waits of the thread that owns the windows; a worker's are its own.
bool shownToOperator()
{
    return observer && QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}
} // namespace

OperatorWait::OperatorWait(QString what) : m_what(std::move(what)), m_outer(innermost)
{
    m_clock.start();
    innermost = this;
    m_shown = shownToOperator();
    if (m_shown)
        observer->waitStarted(*this);
}

OperatorWait::~OperatorWait()
{
    if (m_shown && observer)
        observer->waitEnded(*this);
    // Waits must end in the reverse order of their creation, or this would restore the wrong one.
    innermost = m_outer;
}

OperatorWait* OperatorWait::current()
{
    return innermost;
}

OperatorWait::Pause OperatorWait::pause(const QDeadlineTimer& deadline)
{
    if (m_cancelled)
        return Pause::Cancelled;
    if (deadline.hasExpired())
        return Pause::Expired;
    QEventLoop loop;
    QTimer expiry;
    expiry.setSingleShot(true);
    QObject::connect(&expiry, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (!deadline.isForever())
        expiry.start(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    // An event handled inside this pause may pause the same wait again, so the outer loop is put
    // back for wake() afterwards.
    QEventLoop* outerLoop = m_loop;
    m_loop = &loop;
    loop.exec();
    m_loop = outerLoop;
    if (m_cancelled)
        return Pause::Cancelled;
    // A coarse timer can fire a little early; that reads as Woken, and until() pauses again for
    // the rest.
    return deadline.hasExpired() ? Pause::Expired : Pause::Woken;
}

bool OperatorWait::until(const std::function<bool()>& done, const QDeadlineTimer& deadline)
{
    while (!done()) {
        switch (pause(deadline)) {
        case Pause::Cancelled:
            throw Cancelled();
        case Pause::Expired:
            // Asked once more, so work that finished just as the deadline passed still counts.
            return done();
        case Pause::Woken:
            break;
        }
    }
    return true;
}

void OperatorWait::wake()
{
    if (m_loop)
        m_loop->quit();
}

void OperatorWait::cancel()
{
    m_cancelled = true;
    wake();
}

namespace detail {
namespace {
constexpr int quietWaitMs = 150;
}

bool runOnWorker(const QString& what, std::function<void()> job)
{
    // Shared, because an abandoned worker sets it after this function has returned.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    QThread* worker = QThread::create([finished, job = std::move(job)] {
        job();
        finished->store(true);
    });
    // An abandoned worker deletes itself once its work is done.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    // Work done within a blink is waited for plainly: no events run, so nothing else can start
    // in the middle of the handler that asked for it.
    if (worker->wait(QDeadlineTimer(quietWaitMs)) || finished->load())
        return true;
    OperatorWait wait(what);
    QObject receiver;
    // The receiver lives on the waiting thread, so the wake is queued to its event loop. A worker
    // that finished before this connection is not missed: the flag is set before the signal, and
    // until() tests it before pausing.
    QObject::connect(worker, &QThread::finished, &receiver, [&wait] { wait.wake(); });
    try {
        wait.until([&] { return finished->load(); }, QDeadlineTimer(QDeadlineTimer::Forever));
    } catch (const Cancelled&) {
        return false;
    }
    return true;
}
} // namespace detail

} // namespace kestro
