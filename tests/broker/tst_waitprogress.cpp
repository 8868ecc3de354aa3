// The wait for a broker that accepts and never answers: the windows keep painting, the progress
// window appears and names the address, its Cancel ends the wait at once and is told once, and
// without Cancel the connect limit ends it with a message naming the address.
#include "base/ApplicationState.h"
#include "base/Settings.h"
#include "base/Wait.h"
#include "base/gui/Modal.h"
#include "base/gui/WaitProgress.h"
#include "broker/BrokerClient.h"
#include "broker/Runner.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/GuiTestMain.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <optional>

using namespace kestro;
using namespace kestro::broker;
using kestro::gui::WaitProgress;

namespace {
// A main window that counts its paints and holds a button that must not be pressed meanwhile.
class PaintCounter : public QWidget {
public:
    PaintCounter()
    {
        resize(400, 300);
        button = new QPushButton(QStringLiteral("Start"), this);
        button->move(10, 10);
        // Counts presses that got through; the tests expect 0 after a wait even though the timer
        // keeps clicking.
        QObject::connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
    }
    int paints = 0;
    int clicks = 0;
    // Owned by this widget as its parent, so it is never deleted by hand.
    QPushButton* button;

protected:
    // Draws nothing. The count rises during a wait only if events are still being processed.
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// What a timer saw during a wait, every 20 ms.
struct Watch {
    // Stays -1 when the progress window never appeared, which also lets the timer record only the
    // first sighting.
    qint64 progressShownMs = -1; // since the wait began
    QString progressText;
    // Stays -1 until Cancel is pressed, which keeps the timer from pressing it twice.
    qint64 cancelledAtMs = -1;
    int paintsBefore = 0;
    int paintsDuring = 0;
};

// An empty error means that the logon went through.
struct Outcome {
    std::optional<BrokerError> error;
    qint64 elapsedMs = 0;
};

// Makes one logon on the calling thread and times it whether it succeeds or fails. Only
// BrokerError is turned into an Outcome; another exception would leave the function.
Outcome logonTo(const QString& address)
{
    QElapsedTimer clock;
    clock.start();
    BrokerClient client;
    client.setServer(address);
    try {
        client.logon(QStringLiteral("u"), QStringLiteral("p"), QString());
    } catch (const BrokerError& error) {
        return {error, clock.elapsed()};
    }
    return {std::nullopt, clock.elapsed()};
}
} // namespace

class WaitProgressTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<PaintCounter> m_window;
    std::unique_ptr<WaitProgress> m_progress;
    QTcpServer m_silent; // accepts (the kernel does) and never answers
    QString m_address;
    // Copy of the process-wide settings, taken before init() changes them and put back at the end.
    InstallationSettings m_saved;

    // Runs body while a timer watches the wait; cancelAfterShownMs >= 0 presses Cancel that
    // long after the progress appeared.
    template <typename Body> Watch watchWait(Body body, int cancelAfterShownMs)
    {
        // body() blocks this thread, so the timer can fire only when the wait inside it runs an
        // event loop. Each tick is therefore proof that the windows stay alive.
        Watch watch;
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        poll.setInterval(20);
        // The paint count is never reset between tests, so only the difference from this start
        // value is used.
        watch.paintsBefore = m_window->paints;
        connect(&poll, &QTimer::timeout, this, [&] {
            // Asks for a repaint on each tick, so that there is something to count.
            m_window->update();
            // Input for the main window is held back while the wait lasts.
            QTest::mouseClick(m_window->button, Qt::LeftButton);
            gui::frmWaitProgress* shown = m_progress->shown();
            if (!shown)
                return;
            if (watch.progressShownMs < 0) {
                watch.progressShownMs = clock.elapsed();
                watch.progressText = shown->lblWaiting->text();
            }
            // A negative cancelAfterShownMs never cancels. With 1100 and a progress window first
            // seen at 300 ms, Cancel is pressed on the first tick at or after 1400 ms.
            if (cancelAfterShownMs >= 0 && watch.cancelledAtMs < 0 &&
                clock.elapsed() - watch.progressShownMs >= cancelAfterShownMs) {
                // The text is read again so that it shows the seconds counted so far. Text and
                // time are both taken before the click, as the click may end the wait.
                watch.progressText = shown->lblWaiting->text();
                watch.cancelledAtMs = clock.elapsed();
                QTest::mouseClick(shown->cmdCancel, Qt::LeftButton);
            }
        });
        poll.start();
        body();
        poll.stop();
        watch.paintsDuring = m_window->paints - watch.paintsBefore;
        return watch;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_saved = settings();
        // Port 0 lets the system choose a free port, so the address can be built only after
        // listen().
        QVERIFY(m_silent.listen(QHostAddress::LocalHost, 0));
        m_address = QStringLiteral("127.0.0.1:%1").arg(m_silent.serverPort());
        m_window = std::make_unique<PaintCounter>();
        m_window->show();
        // A window that is not yet exposed gets no paint events, which would spoil the counts.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        gui::setMainWindow(m_window.get());
        m_progress = std::make_unique<WaitProgress>(300);
        // Handed over as a raw pointer while m_progress keeps ownership, so cleanupTestCase() has
        // to unset it while the object still exists.
        setWaitObserver(m_progress.get());
    }
    void cleanupTestCase()
    {
        setWaitObserver(nullptr);
        gui::setMainWindow(nullptr);
        settings() = m_saved;
    }
    void init()
    {
        // The kernel completes the TCP connection by itself. With TLS on, the client also needs a
        // handshake reply, which the silent server never sends.
        settings().brokerTls = true;
        // Far longer than the cancelling tests need, so that Cancel and not this limit ends their
        // waits.
        settings().brokerConnectMs = 10'000;
        settings().brokerTimeoutMs = 30'000;
        m_window->clicks = 0;
    }

    void cancelEndsTheWaitAtOnce()
    {
        Outcome outcome;
        const Watch watch = watchWait([&] { outcome = logonTo(m_address); }, 1100);
        // The window must hold back at first, so that short waits do not flash it, yet come up
        // within two seconds.
        QVERIFY2(watch.progressShownMs >= 250 && watch.progressShownMs < 2000,
                 qPrintable(QString::number(watch.progressShownMs)));
        QVERIFY2(watch.progressText.startsWith(
                     QStringLiteral("Waiting for the broker at %1 ... ").arg(m_address)) &&
                     watch.progressText.endsWith(QLatin1String(" s")),
                 qPrintable(watch.progressText));
        // Cancel is pressed 1100 ms after the window appeared, so the counter must have left 0 by
        // then.
        QVERIFY2(watch.progressText !=
                     QStringLiteral("Waiting for the broker at %1 ... 0 s").arg(m_address),
                 "the seconds did not count");
        QVERIFY(watch.cancelledAtMs > 0);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), BrokerFailure::Cancelled);
        QCOMPARE(outcome.error->description(), cancelledText);
        // Measured from the click to the return of the logon, not from the start of the wait.
        QVERIFY2(
            outcome.elapsedMs - watch.cancelledAtMs < 1000,
            qPrintable(
                QStringLiteral("cancel took %1 ms").arg(outcome.elapsedMs - watch.cancelledAtMs)));
        // Roughly 1400 ms at one tick per 20 ms gives about 70 repaint requests. The bound is
        // loose because Qt may merge them.
        QVERIFY2(watch.paintsDuring >= 10, qPrintable(QString::number(watch.paintsDuring)));
        QCOMPARE(m_window->clicks, 0);
        QVERIFY(!m_progress->shown());
        qInfo("progress after %lld ms, cancel took %lld ms, %d paints during %lld ms",
              watch.progressShownMs, outcome.elapsedMs - watch.cancelledAtMs, watch.paintsDuring,
              outcome.elapsedMs);
    }

    void withoutCancelTheConnectLimitEndsIt()
    {
        // Overrides the value from init(), which sets it again before the next test.
        settings().brokerConnectMs = 1500;
        Outcome outcome;
        const Watch watch = watchWait([&] { outcome = logonTo(m_address); }, -1);
        QVERIFY(watch.progressShownMs >= 0);
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->kind(), BrokerFailure::TimedOut);
        // The lower bound leaves 100 ms of slack below the limit of 1500. The upper one lies well
        // under the 30 s of brokerTimeoutMs, which shows which limit ended the wait.
        QVERIFY2(outcome.elapsedMs >= 1400 && outcome.elapsedMs < 6000,
                 qPrintable(QString::number(outcome.elapsedMs)));
        QVERIFY2(outcome.error->description().contains(
                     QStringLiteral("no answer from the broker at %1").arg(m_address)),
                 qPrintable(outcome.error->description()));
        QVERIFY(watch.paintsDuring >= 10);
        QCOMPARE(m_window->clicks, 0);
        QVERIFY(!m_progress->shown());
    }

    // A cancelled start is answered as such; core tells nothing, so the window's one
    // "Cancelled" is the only word.
    void cancelledStartIsAnsweredNotTold()
    {
        test::ScriptedPrompter prompts;
        appState() = ApplicationState{};
        appState().brokerServer = QStringLiteral("127.0.0.1");
        appState().brokerPort = QString::number(m_silent.serverPort());
        appState().brokerUserId = QStringLiteral("u");
        appState().brokerPassword = QStringLiteral("p");
        BrokerOutcome outcome;
        // Goes through startProcess, so address and login come from the state filled above and not
        // from logonTo().
        watchWait([&] { outcome = startProcess(QStringLiteral("MaintainReceipts")); }, 100);
        QCOMPARE(outcome.kind, BrokerOutcome::Kind::Cancelled);
        QCOMPARE(outcome.detail, cancelledText);
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(prompts.connectionParameterWindows, 0);
    }

    // Long work on a worker (the login's hash, mail): the same window, the same Cancel.
    void workOnAWorkerIsCancelled()
    {
        Watch watch;
        QElapsedTimer clock;
        clock.start();
        bool cancelled = false;
        watch = watchWait(
            [&] {
                try {
                    // The sleep cannot be interrupted, so to pass, the wait has to return while
                    // the worker is still sleeping. The work captures nothing and can outlive this
                    // call.
                    runWhileWaiting<int>(QStringLiteral("the password check"), [] {
                        QThread::msleep(3000);
                        return 1;
                    });
                } catch (const Cancelled&) {
                    cancelled = true;
                }
            },
            100);
        QVERIFY(cancelled);
        QVERIFY2(
            watch.progressText.startsWith(QLatin1String("Waiting for the password check ... ")),
            qPrintable(watch.progressText));
        // Cancel falls far before the 3000 ms of work are over, so a wait that stayed for the
        // worker would exceed this second. The outer clock started slightly before the one in
        // watchWait, which can only make the figure larger.
        QVERIFY2(clock.elapsed() - watch.cancelledAtMs < 1000, "the cancel waited for the work");
        QVERIFY(watch.paintsDuring >= 5);
    }

    void workOnAWorkerAnswersItsResult()
    {
        const int answer = runWhileWaiting<int>(QStringLiteral("a sum"), [] {
            QThread::msleep(50);
            return 6 * 7;
        });
        QCOMPARE(answer, 42);
        // An exception thrown on the worker has to reach the caller with its type kept. The lambda
        // names int as its return type because a body that only throws would be deduced as void.
        QVERIFY_THROWS_EXCEPTION(Failure,
                                 runWhileWaiting<int>(QStringLiteral("a failure"), []() -> int {
                                     throw Failure(QStringLiteral("broken"));
                                 }));
    }
};

KESTRO_GUI_TEST_MAIN(WaitProgressTest)
#include "tst_waitprogress.moc"
