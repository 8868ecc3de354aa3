/*
 * Sends notifications over D-Bus and turns a click on Open into openRequested. The call is
 * asynchronous: show remembers the view and record, and the service's later reply supplies the id
 * in m_id. That id ties the parts together, since the next show passes it on to replace the
 * notification and onActionInvoked uses it to recognise its own clicks.
 */
#include "monitor/notify/DesktopNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace kestro::monitor {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kOpen = QStringLiteral("open");
// The service's default lifetime of a notification.
constexpr int kDefaultTimeout = -1;
// A service that does not answer within this is taken as none.
constexpr int kCallTimeoutMs = 3000;

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
    if (m_bus.isConnected())
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
}

bool DesktopNotifier::isAvailable() const
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    // True only while some process owns the service name on the bus.
    const QDBusReply<bool> registered = m_bus.interface()->isServiceRegistered(kService);
    return registered.isValid() && registered.value();
}

void DesktopNotifier::show(const QString& summary, const QString& body, const QString& view,
                           qint64 recordId)
{
    if (!isAvailable())
        return;
    m_view = view;
    m_recordId = recordId;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("Notify"));
    // The order and types are those of Notify: application, id to replace (0 for a new
    // notification), icon, summary, body, actions, hints, lifetime. The actions alternate key and
    // label, and the key comes back in ActionInvoked.
    call << QStringLiteral("Kestro") << m_id << QStringLiteral("kestro") << summary << body
         << QStringList{kOpen, tr("Open"), QStringLiteral("dismiss"), tr("Dismiss")}
         << QVariantMap{} << kDefaultTimeout;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        if (reply.isError())
            return; // no service that answers: nothing to tell
        m_id = reply.value();
        Q_EMIT shown(m_id);
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action)
{
    // The service signals the clicks on other programs' notifications too, so foreign ids are
    // dropped, and so is everything before the first id is known.
    if (id != m_id || m_id == 0)
        return;
    if (action == kOpen)
        Q_EMIT openRequested(m_view, m_recordId);
}

} // namespace kestro::monitor
