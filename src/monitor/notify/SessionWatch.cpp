/*
 * Ties the watching of one view to a timer, the tray state and the desktop notifier. watch opens a
 * connection, takes the starting point and starts the timer; each tick runs checkNow, which adds
 * the full counts to the tray and shows a notification when there is something to tell.
 * Connection, connection string and watch belong together and are dropped together by stop.
 */
#include "monitor/notify/SessionWatch.h"

#include "base/Settings.h"

#include <QCoreApplication>
#include <QPointer>

namespace kestro::monitor {

SessionWatch::SessionWatch(QObject* parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &SessionWatch::checkNow);
}

SessionWatch::~SessionWatch() = default;

void SessionWatch::watch(const QString& connectionString, const QString& view)
{
    const std::optional<NotifyOn> notifyOn = parseNotifyOn(settings().notifyOn);
    // An unreadable NotifyOn setting counts as off, and so does a poll interval of zero or less.
    if (!notifyOn || *notifyOn == NotifyOn::Off || settings().eventPollSeconds <= 0 ||
        connectionString.isEmpty() || listKind(view) == RecordKind::None) {
        stop();
        return;
    }
    // Starting anew would take the highest id of this moment as seen and so lose the records that
    // arrived since the last check.
    if (m_watch && m_watch->view() == view && m_connectionString == connectionString)
        return;
    try {
        if (!m_connection || m_connectionString != connectionString) {
            m_connection = std::make_unique<EventConnection>();
            m_connection->open(connectionString);
            m_connectionString = connectionString;
        }
        // Becomes the current watch only once start has succeeded, so checkNow does not meet one
        // without a starting point.
        auto watch = std::make_unique<FailureWatch>(view, *notifyOn);
        watch->start(*m_connection);
        m_watch = std::move(watch);
    } catch (const std::exception&) {
        stop(); // the viewer tells why the database cannot be read
        return;
    }
    m_timer.start(settings().eventPollSeconds * 1000);
}

// The tray's counts and the notifier stay, so Open on a notification still on screen is answered.
void SessionWatch::stop()
{
    m_timer.stop();
    m_watch.reset();
    m_connection.reset();
    m_connectionString.clear();
}

void SessionWatch::looked()
{
    m_tray.looked();
    Q_EMIT trayChanged();
}

void SessionWatch::setNotificationBus(const QDBusConnection& bus)
{
    m_bus = bus;
    // The next notification builds a new notifier on this bus; until then notificationId answers
    // 0.
    m_notifier.reset();
}

void SessionWatch::checkNow()
{
    if (!m_watch || !m_connection)
        return;
    try {
        const std::optional<NewRecords> found = m_watch->check(*m_connection);
        // Independent of what is told: with NotifyOn::Errors two successes bring no notification
        // but still reach the tray.
        if (m_watch->lastCheck().records() > 0) {
            m_tray.add(m_watch->lastCheck());
            Q_EMIT trayChanged();
        }
        if (!found)
            return;
        // The session bus is reached only once there is something to tell.
        if (!m_notifier) {
            m_notifier = std::make_unique<DesktopNotifier>(
                m_bus.value_or(QDBusConnection::sessionBus()));
            connect(m_notifier.get(), &DesktopNotifier::openRequested, this,
                    &SessionWatch::openRequested);
        }
        m_notifier->show(notificationSummary(*found, m_watch->view()), notificationBody(*found),
                         m_watch->view(), found->newestId);
    } catch (const std::exception&) {
        // Checked again at the next tick.
    }
}

SessionWatch& sessionWatch()
{
    // Owned by the application, so it ends with the session, before the bus does.
    static QPointer<SessionWatch> watch;
    // The pointer turns null when the application deletes the watcher, so a call under a later
    // application makes a new one.
    if (!watch)
        watch = new SessionWatch(QCoreApplication::instance());
    return *watch;
}

} // namespace kestro::monitor
