/*
 * Runs a private session bus and a mock notification service on it, then questions that service
 * over D-Bus. The constructor goes step by step: bus, connection, daemon, wait for the service
 * name. The first failure leaves its reason in m_error and ends the sequence. The query methods
 * all talk to the mock's own interface through m_connection, so they are of use only once
 * isReady() is true.
 */
#include "support/NotificationDaemon.h"

#include "support/ServerProcess.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

namespace kestro::test {
namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

} // namespace

// Waits in two stages: up to 5 s for the process, then up to 50 times 100 ms for the address line
// it prints on stdout. An empty answer stands for failure in both stages. The caller keeps
// ownership of the process and has to stop it.
QString NotificationDaemon::startBus(QProcess& daemon)
{
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000))
        return {};
    for (int i = 0; i < 50 && !daemon.canReadLine(); ++i)
        daemon.waitForReadyRead(100);
    return QString::fromUtf8(daemon.readLine()).trimmed();
}

NotificationDaemon::NotificationDaemon()
{
    // Qt keeps bus connections by name for the whole process. Without a fresh number, a second
    // fixture would get the first one's connection back instead of one to its own bus.
    static int instances = 0;
    m_connectionName = QStringLiteral("kestro-notifications-%1").arg(++instances);
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString address = startBus(m_bus);
    if (address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return;
    }
    m_connection = QDBusConnection::connectToBus(address, m_connectionName);
    if (!m_connection.isConnected()) {
        m_error = QStringLiteral("the test's bus cannot be reached: ") + m_connection.lastError().message();
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the mock at the private bus; with the inherited address it would join the session bus
    // of whoever runs the tests.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                    QStringLiteral("notification_daemon"), QStringLiteral("--logfile"), logFile()});
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("python3 -m dbusmock did not start");
        return;
    }
    // A started process has not yet claimed its bus name, so poll every 50 ms for up to 15 s.
    // Checking the process state as well ends the wait early if Python exits, for example because
    // the module is missing.
    const QDeadlineTimer deadline(15000);
    while (!m_connection.interface()->isServiceRegistered(kNotifications).value()) {
        if (deadline.hasExpired() || m_daemon.state() != QProcess::Running) {
            m_error = QStringLiteral("the notification daemon did not come up");
            return;
        }
        QThread::msleep(50);
    }
}

NotificationDaemon::~NotificationDaemon()
{
    // The daemon goes first, while its bus still exists, and the bus last. After a constructor
    // that gave up early this still works, since stopping a process that never started does
    // nothing.
    stopServerProcess(m_daemon);
    QDBusConnection::disconnectFromBus(m_connectionName);
    stopServerProcess(m_bus);
}

bool NotificationDaemon::clearCalls() const
{
    QDBusMessage reset = QDBusMessage::createMethodCall(kNotifications, kPath, kMock,
                                                        QStringLiteral("ClearCalls"));
    return m_connection.call(reset).type() == QDBusMessage::ReplyMessage;
}

// Each recorded call arrives as a timestamp and its argument list. A failed request gives an empty
// list, just as no calls would.
QList<ReceivedNotification> NotificationDaemon::notifyCalls() const
{
    QDBusMessage get = QDBusMessage::createMethodCall(kNotifications, kPath, kMock,
                                                      QStringLiteral("GetMethodCalls"));
    get << QStringLiteral("Notify");
    const QDBusMessage reply = m_connection.call(get);
    QList<ReceivedNotification> calls;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return calls;
    // Must stay const: beginStructure() on a non-const QDBusArgument picks the overload for
    // writing.
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        quint64 time = 0;
        QVariantList args;
        list.beginStructure();
        list >> time >> args;
        list.endStructure();
        ReceivedNotification call;
        // Notify's arguments are positional: 1 is the replaced id, 3 the summary, 4 the body, 5
        // the actions. A shorter call is still listed, with default fields, so the number of calls
        // stays right.
        if (args.size() >= 6) {
            call.replacesId = args[1].toUInt();
            call.summary = args[3].toString();
            call.body = args[4].toString();
            // The string array can come still marshalled or already as a list, so both forms are
            // handled.
            call.actions = args[5].canConvert<QDBusArgument>()
                               ? qdbus_cast<QStringList>(args[5].value<QDBusArgument>())
                               : args[5].toStringList();
        }
        calls << call;
    }
    list.endArray();
    return calls;
}

bool NotificationDaemon::invokeAction(uint notificationId, const QString& action) const
{
    QDBusMessage emitSignal = QDBusMessage::createMethodCall(kNotifications, kPath, kMock,
                                                             QStringLiteral("EmitSignal"));
    // "us" is the signal's signature, a uint32 id and then a string, so the values have to follow
    // in that order.
    emitSignal << kNotifications << QStringLiteral("ActionInvoked") << QStringLiteral("us")
               << QVariantList{QVariant::fromValue(QDBusVariant(notificationId)),
                               QVariant::fromValue(QDBusVariant(action))};
    return m_connection.call(emitSignal).type() == QDBusMessage::ReplyMessage;
}

} // namespace kestro::test
