#include "monitor/notify/DesktopNotifier.h"
#include "monitor/notify/FailureWatch.h"
#include "support/EventDb.h"
#include "support/ServerProcess.h"
#include "support/TestMain.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kestro;
using namespace kestro::monitor;

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

// One Notify call as the test's notification daemon received it.
struct Received {
    uint replacesId = 0;
    QString summary;
    QString body;
    QStringList actions;
};

} // namespace

class TestFailureWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void newRecordsMakeOneNotification();
    void openShowsTheRecord();
    void whatIsTold_data();
    void whatIsTold();
    void noServiceNoError();
    void trayShowsTheWorstSinceLooked();

private:
    bool startBus(QProcess& daemon, QString& address);
    QList<Received> notifyCalls();
    void uploads(int first, const QStringList& statuses, const QString& interfaceName = "FIDAWARE");

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_daemon;
    QString m_address;
    QDBusConnection m_connection{QString()};
    std::unique_ptr<test::EventDb> m_db;
};

bool TestFailureWatch::startBus(QProcess& daemon, QString& address)
{
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000))
        return false;
    for (int i = 0; i < 50 && !daemon.canReadLine(); ++i)
        daemon.waitForReadyRead(100);
    address = QString::fromUtf8(daemon.readLine()).trimmed();
    return !address.isEmpty();
}

void TestFailureWatch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(startBus(m_bus, m_address), "dbus-daemon did not start");
    m_connection = QDBusConnection::connectToBus(m_address, QStringLiteral("failurewatch"));
    QVERIFY(m_connection.isConnected());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                    QStringLiteral("notification_daemon"), QStringLiteral("--logfile"),
                    m_dir.filePath(QStringLiteral("notifications.log"))});
    QVERIFY(m_daemon.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_connection.interface()->isServiceRegistered(kNotifications).value(), 15000);
}

void TestFailureWatch::cleanupTestCase()
{
    if (const QString keep = qEnvironmentVariable("KESTRO_NOTIFY_LOG"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(m_dir.filePath(QStringLiteral("notifications.log")), keep);
    }
    test::stopServerProcess(m_daemon);
    QDBusConnection::disconnectFromBus(QStringLiteral("failurewatch"));
    test::stopServerProcess(m_bus);
}

void TestFailureWatch::init()
{
    m_db = std::make_unique<test::EventDb>();
    QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
    QDBusMessage reset = QDBusMessage::createMethodCall(kNotifications, kPath, kMock,
                                                        QStringLiteral("ClearCalls"));
    QCOMPARE(m_connection.call(reset).type(), QDBusMessage::ReplyMessage);
}

void TestFailureWatch::cleanup()
{
    m_db.reset();
}

void TestFailureWatch::uploads(int first, const QStringList& statuses, const QString& interfaceName)
{
    int id = first;
    for (const QString& status : statuses) {
        m_db->insert(QStringLiteral("UPLOAD_TABLE"),
                     {{"Upload_Id", id}, {"Interface_name", interfaceName},
                      {"Object_Name", QStringLiteral("ORDER-%1").arg(id)}, {"Status", status},
                      {"Error_Code", QStringLiteral("E%1").arg(id)},
                      {"Data_received", QDateTime(QDate(2026, 12, 18), QTime(8, 0).addSecs(id))}});
        ++id;
    }
}

QList<Received> TestFailureWatch::notifyCalls()
{
    QDBusMessage get = QDBusMessage::createMethodCall(kNotifications, kPath, kMock,
                                                      QStringLiteral("GetMethodCalls"));
    get << QStringLiteral("Notify");
    const QDBusMessage reply = m_connection.call(get);
    QList<Received> calls;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return calls;
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        quint64 time = 0;
        QVariantList args;
        list.beginStructure();
        list >> time >> args;
        list.endStructure();
        Received call;
        if (args.size() >= 6) {
            call.replacesId = args[1].toUInt();
            call.summary = args[3].toString();
            call.body = args[4].toString();
            call.actions = args[5].canConvert<QDBusArgument>()
                               ? qdbus_cast<QStringList>(args[5].value<QDBusArgument>())
                               : args[5].toStringList();
        }
        calls << call;
    }
    list.endArray();
    return calls;
}

void TestFailureWatch::newRecordsMakeOneNotification()
{
    uploads(1, {"e", "p"}); // there before the watch: never told
    FailureWatch watch(QStringLiteral("Fidaware Upload"), NotifyOn::Errors);
    watch.start(m_db->connection());
    QVERIFY(!watch.check(m_db->connection()));

    uploads(10, {"e", "p", "e", "e"});
    uploads(20, {"e"}, QStringLiteral("ESCON")); // another view's error
    const auto found = watch.check(m_db->connection());
    QVERIFY(found);
    QCOMPARE(found->count, 3);
    QCOMPARE(found->newestId, 13);

    DesktopNotifier notifier(m_connection);
    QVERIFY(notifier.isAvailable());
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    notifier.show(notificationSummary(*found, watch.view()), notificationBody(*found),
                  watch.view(), found->newestId);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);

    QList<Received> calls = notifyCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].summary, QStringLiteral("3 new errors in Fidaware Upload"));
    QVERIFY2(calls[0].body.contains("ORDER-13") && calls[0].body.contains("E13"),
             qPrintable(calls[0].body));
    QCOMPARE(calls[0].actions,
             (QStringList{"open", "Open", "dismiss", "Dismiss"}));
    QCOMPARE(calls[0].replacesId, 0u);

    // Nothing new: nothing to tell. One more error later replaces the notification shown.
    QVERIFY(!watch.check(m_db->connection()));
    uploads(14, {"e"});
    const auto later = watch.check(m_db->connection());
    QVERIFY(later);
    QCOMPARE(later->count, 1);
    QCOMPARE(notificationSummary(*later, watch.view()),
             QStringLiteral("1 new error in Fidaware Upload"));
    const uint firstId = notifier.notificationId();
    QVERIFY(firstId != 0);
    notifier.show(notificationSummary(*later, watch.view()), notificationBody(*later),
                  watch.view(), later->newestId);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 5000);
    calls = notifyCalls();
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls[1].replacesId, firstId);
}

void TestFailureWatch::openShowsTheRecord()
{
    DesktopNotifier notifier(m_connection);
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    QSignalSpy open(&notifier, &DesktopNotifier::openRequested);
    notifier.show(QStringLiteral("1 new error in RESAX"), QString(), QStringLiteral("RESAX"), 42);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);

    auto invoke = [&](uint id, const QString& action) {
        QDBusMessage emitSignal = QDBusMessage::createMethodCall(
            kNotifications, kPath, kMock, QStringLiteral("EmitSignal"));
        emitSignal << kNotifications << QStringLiteral("ActionInvoked") << QStringLiteral("us")
                   << QVariantList{QVariant::fromValue(QDBusVariant(id)),
                                   QVariant::fromValue(QDBusVariant(action))};
        QCOMPARE(m_connection.call(emitSignal).type(), QDBusMessage::ReplyMessage);
    };
    // Another program's notification and Dismiss open nothing.
    invoke(notifier.notificationId() + 100, QStringLiteral("open"));
    invoke(notifier.notificationId(), QStringLiteral("dismiss"));
    invoke(notifier.notificationId(), QStringLiteral("open"));
    QTRY_COMPARE_WITH_TIMEOUT(open.size(), 1, 5000);
    QCOMPARE(open[0][0].toString(), QStringLiteral("RESAX"));
    QCOMPARE(open[0][1].toLongLong(), 42);
}

void TestFailureWatch::whatIsTold_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("told"); // 0: nothing
    QTest::addColumn<QString>("summary");
    QTest::newRow("errors") << "errors" << 3 << "3 new errors in Fidaware Upload"; // open is no success
    QTest::newRow("all") << " ALL " << 5 << "5 new records in Fidaware Upload";
    QTest::newRow("off") << "off" << 0 << "";
}

void TestFailureWatch::whatIsTold()
{
    QFETCH(QString, setting);
    QFETCH(int, told);
    QFETCH(QString, summary);
    const auto notifyOn = parseNotifyOn(setting);
    QVERIFY(notifyOn);
    FailureWatch watch(QStringLiteral("Fidaware Upload"), *notifyOn);
    watch.start(m_db->connection());
    uploads(1, {"p", "e", "o", "p", "e"});
    const auto found = watch.check(m_db->connection());
    QCOMPARE(found.has_value(), told > 0);
    if (found) {
        QCOMPARE(found->count, told);
        QCOMPARE(notificationSummary(*found, watch.view()), summary);
    }
    QVERIFY(!parseNotifyOn(QStringLiteral("sometimes")));
}

void TestFailureWatch::noServiceNoError()
{
    QProcess bare;
    QString address;
    QVERIFY2(startBus(bare, address), "dbus-daemon did not start");
    {
        QDBusConnection empty = QDBusConnection::connectToBus(address, QStringLiteral("bare"));
        QVERIFY(empty.isConnected());
        DesktopNotifier notifier(empty);
        QVERIFY(!notifier.isAvailable());
        QSignalSpy shown(&notifier, &DesktopNotifier::shown);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        notifier.show(QStringLiteral("1 new error in RESAX"), QString(), QStringLiteral("RESAX"), 1);
        QTest::qWait(200);
        QCOMPARE(shown.size(), 0);
    }
    {
        // No bus at all.
        DesktopNotifier notifier(QDBusConnection(QStringLiteral("no such bus")));
        QVERIFY(!notifier.isAvailable());
        notifier.show(QStringLiteral("x"), QString(), QStringLiteral("RESAX"), 1);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("bare"));
    test::stopServerProcess(bare);
}

void TestFailureWatch::trayShowsTheWorstSinceLooked()
{
    FailureWatch watch(QStringLiteral("Fidaware Upload"), NotifyOn::Errors);
    watch.start(m_db->connection());
    TrayState tray;
    QCOMPARE(tray.level(), TrayLevel::NoRecords);
    QCOMPARE(tray.toolTip(watch.view()), QStringLiteral("Fidaware Upload: no new records"));

    uploads(1, {"p", "e", "p"});
    watch.check(m_db->connection());
    tray.add(watch.lastCheck());
    QCOMPARE(tray.level(), TrayLevel::Errors);
    // Later successes do not hide an error the operator has not looked at.
    uploads(4, {"p"});
    QVERIFY(!watch.check(m_db->connection()));
    tray.add(watch.lastCheck());
    QCOMPARE(tray.level(), TrayLevel::Errors);
    QCOMPARE(tray.toolTip(watch.view()), QStringLiteral("Fidaware Upload: 4 new records, 1 failed"));

    tray.looked();
    QCOMPARE(tray.level(), TrayLevel::NoRecords);
    uploads(5, {"p"});
    watch.check(m_db->connection());
    tray.add(watch.lastCheck());
    QCOMPARE(tray.level(), TrayLevel::AllSucceeded);
    QCOMPARE(tray.toolTip(watch.view()), QStringLiteral("Fidaware Upload: 1 new record, 0 failed"));
}

KESTRO_TEST_MAIN(TestFailureWatch)
#include "tst_failurewatch.moc"
