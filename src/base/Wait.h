#pragma once

#include "base/Failure.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QEventLoop;

namespace kestro {

// What the operator is told when a wait was cancelled, and the failure that carries it.
inline const QString cancelledText = QStringLiteral("Cancelled");
inline constexpr qint32 cancelledCode = -2147221492; // 0x8004010C, the operator cancelled

class Cancelled : public Failure {
public:
    Cancelled() : Failure(cancelledText, cancelledCode) {}
};

// True for the failure a cancelled wait ends with: told as it is, once, with no other text.
bool isCancellation(const std::exception& failure);

// One wait of the operator for a peer or for work that takes longer than a blink. It names what
// is waited for ("the broker at 127.0.0.1:7251") and lets the thread's events run while it
// pauses, so windows keep painting; the installed observer shows it and offers a Cancel.
// Waits nest: the innermost one is current.
class OperatorWait {
public:
    explicit OperatorWait(QString what);
    ~OperatorWait();
    OperatorWait(const OperatorWait&) = delete;
    OperatorWait& operator=(const OperatorWait&) = delete;

    const QString& what() const { return m_what; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    bool isCancelled() const { return m_cancelled; }

    enum class Pause { Woken, Expired, Cancelled };
    // Runs the thread's events until wake(), the deadline or cancel(), whichever comes first.
    Pause pause(const QDeadlineTimer& deadline);
    // Lets events run until done() holds; false when the deadline passed first. Throws
    // Cancelled when the operator cancelled.
    bool until(const std::function<bool()>& done, const QDeadlineTimer& deadline);
    // Ends the current pause (a socket signal, a finished worker).
    void wake();
    // The operator's Cancel: the pause ends at once and every later one answers Cancelled.
    void cancel();

    // The innermost wait of this thread, nullptr when none.
    static OperatorWait* current();

private:
    QString m_what;
    QElapsedTimer m_clock;
    bool m_cancelled = false;
    bool m_shown = false; // told to the observer
    QEventLoop* m_loop = nullptr;
    OperatorWait* m_outer;
};

// Shows waits to the operator: the GUI's progress window, or a test's script.
class WaitObserver {
public:
    virtual ~WaitObserver() = default;
    virtual void waitStarted(OperatorWait& wait) = 0;
    virtual void waitEnded(OperatorWait& wait) = 0;
};
// Installs the observer (not owned); nullptr: waits are shown to nobody.
void setWaitObserver(WaitObserver* observer);

// Runs work on a worker thread while the operator waits (named by what), and answers its result.
// Cancel ends the wait at once with Cancelled; the abandoned work finishes on its own and its
// result is dropped, so work must own what it uses. A failure the work throws is thrown here.
template <typename T> T runWhileWaiting(const QString& what, std::function<T()> work);

namespace detail {
// Runs job on a worker; notify() is then called on the waiting thread. Answers false when the
// wait was cancelled first.
bool runOnWorker(const QString& what, std::function<void()> job);
} // namespace detail

template <typename T> T runWhileWaiting(const QString& what, std::function<T()> work)
{
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    if (!detail::runOnWorker(what, [outcome, work = std::move(work)] {
            try {
                outcome->value = work();
            } catch (...) {
                outcome->failure = std::current_exception();
            }
        }))
        throw Cancelled();
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return std::move(*outcome->value);
}

} // namespace kestro
