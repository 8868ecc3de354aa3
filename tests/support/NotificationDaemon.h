#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace kestro::test {

// One Notify call as the test's notification daemon received it.
struct ReceivedNotification {
    uint replacesId = 0;
    QString summary;
    QString body;
    QStringList actions;
};

// A D-Bus session bus of the test's own (dbus-daemon) with python-dbusmock's notification daemon
// on it, both stopped at the end. The daemon records every call it receives.
class NotificationDaemon {
public:
    NotificationDaemon();
    ~NotificationDaemon();
    NotificationDaemon(const NotificationDaemon&) = delete;
    NotificationDaemon& operator=(const NotificationDaemon&) = delete;

    bool isReady() const { return m_error.isEmpty(); }
    QString errorText() const { return m_error; }
    QDBusConnection connection() const { return m_connection; }
    // The file the daemon logs its calls to.
    QString logFile() const { return m_dir.filePath(QStringLiteral("notifications.log")); }

    // The Notify calls received since the last clearCalls(), in order.
    QList<ReceivedNotification> notifyCalls() const;
    bool clearCalls() const;
    // The daemon tells that the operator chose an action of one of its notifications.
    bool invokeAction(uint notificationId, const QString& action) const;

    // Starts a bare session bus (no notification service on it); answers its address.
    static QString startBus(QProcess& daemon);

private:
    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_daemon;
    QString m_connectionName;
    QDBusConnection m_connection{QString()};
    QString m_error;
};

} // namespace kestro::test
