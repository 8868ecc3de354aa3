#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace kestro::monitor {

// Sends the watcher's notification to the desktop's notification service
// (org.freedesktop.Notifications). A new notification replaces the one shown before. Where no
// service answers, nothing is sent and nothing is told: a desktop without one is no fault.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                             QObject* parent = nullptr);

    // Whether a notification service is there to be told.
    bool isAvailable() const;
    // Shows the text with "Open" and "Dismiss"; Open is answered by openRequested(view, id).
    void show(const QString& summary, const QString& body, const QString& view, qint64 recordId);
    // The id the service gave the notification shown last (0: none yet).
    uint notificationId() const { return m_id; }

Q_SIGNALS:
    void openRequested(const QString& view, qint64 recordId);
    // The service took a notification (its id), for whoever waits on it.
    void shown(uint id);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);

private:
    QDBusConnection m_bus;
    uint m_id = 0;
    QString m_view;
    qint64 m_recordId = 0;
};

} // namespace kestro::monitor
