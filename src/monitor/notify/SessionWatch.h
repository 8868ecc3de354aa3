#pragma once

#include "monitor/EventConnection.h"
#include "monitor/notify/DesktopNotifier.h"
#include "monitor/notify/FailureWatch.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

namespace kestro::monitor {

// The session's watcher: from the first time the event viewer loads a view until the session
// ends, it checks that view every EventPollSeconds on a connection of its own, also while the
// viewer is closed, and tells the desktop of what it finds (NotifyOn). A failed check is not
// told: the next one tries again, and the viewer tells database faults itself.
class SessionWatch : public QObject {
    Q_OBJECT
public:
    explicit SessionWatch(QObject* parent = nullptr);
    ~SessionWatch() override;

    // Watches the view from now on (a later view replaces the one watched).
    void watch(const QString& connectionString, const QString& view);
    void stop();
    bool isWatching() const { return m_watch != nullptr; }
    QString watchedView() const { return m_watch ? m_watch->view() : QString(); }
    // The tray's state since the operator last looked at the viewer.
    const TrayState& tray() const { return m_tray; }
    QString trayToolTip() const { return m_tray.toolTip(m_watch ? m_watch->view() : QString()); }
    // The operator looks at the viewer: what arrived before is seen.
    void looked();
    // The bus the notifications go to (the session bus until set; tests set a bus of their own).
    void setNotificationBus(const QDBusConnection& bus);
    // The id the notification service gave the notification shown last (0: none).
    uint notificationId() const { return m_notifier ? m_notifier->notificationId() : 0; }

public Q_SLOTS:
    void checkNow();

Q_SIGNALS:
    // The operator chose Open on the notification of that view's record.
    void openRequested(const QString& view, qint64 recordId);
    void trayChanged();

private:
    std::optional<QDBusConnection> m_bus;
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<EventConnection> m_connection;
    std::unique_ptr<FailureWatch> m_watch;
    QString m_connectionString;
    QTimer m_timer;
    TrayState m_tray;
};

// The one watcher of the program's session.
SessionWatch& sessionWatch();

} // namespace kestro::monitor
