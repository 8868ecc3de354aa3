/*
 * Runs the watch for new event records, the desktop notification it leads to and the tray state
 * against a test database and a notification daemon of the test's own. A test inserts rows, asks
 * the watch what is new, and passes the result on as notification text or adds it to the tray
 * state. The watch must be started before the rows it should report are inserted, because rows
 * present at the start count as known. The daemon and its bus connection serve the whole run,
 * while each test gets a new database and a cleared call log. Notifications travel over the bus,
 * so tests wait for the shown signal before they read the daemon's log.
 */
#include "monitor/notify/DesktopNotifier.h"
#include "monitor/notify/FailureWatch.h"
#include "support/EventDb.h"
#include "support/NotificationDaemon.h"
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

using Received = test::ReceivedNotification;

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
    QList<Received> notifyCalls() const { return m_daemon->notifyCalls(); }
    void uploads(int first, const QStringList& statuses, const QString& interfaceName = "FIDAWARE");

    std::unique_ptr<test::NotificationDaemon> m_daemon;
    // An empty name gives an unconnected object, needed because QDBusConnection has no default
    // constructor. initTestCase() puts the daemon's connection in its place.
    QDBusConnection m_connection{QString()};
    std::unique_ptr<test::EventDb> m_db;
};

void TestFailureWatch::initTestCase()
{
    m_daemon = std::make_unique<test::NotificationDaemon>();
    // When initTestCase() fails, Qt Test runs none of the test functions, so they can rely on a
    // ready daemon.
    QVERIFY2(m_daemon->isReady(), qPrintable(m_daemon->errorText()));
    m_connection = m_daemon->connection();
}

void TestFailureWatch::cleanupTestCase()
{
    // With KESTRO_NOTIFY_LOG set, the daemon's log is kept at that path. QFile::copy() does not
    // overwrite, so an older copy is removed first. The daemon names its log file, so this comes
    // before the reset below.
    if (const QString keep = qEnvironmentVariable("KESTRO_NOTIFY_LOG"); !keep.isEmpty() && m_daemon) {
        QFile::remove(keep);
        QFile::copy(m_daemon->logFile(), keep);
    }
    m_connection = QDBusConnection(QString());
    m_daemon.reset();
}

void TestFailureWatch::init()
{
    m_db = std::make_unique<test::EventDb>();
    QVERIFY2(m_db->isReady(), qPrintable(m_db->errorText()));
    // The log of calls outlives a single test. Without clearing it, checks such as calls.size() ==
    // 1 would count the notifications of earlier tests too.
    QVERIFY(m_daemon->clearCalls());
}

void TestFailureWatch::cleanup()
{
    m_db.reset();
}

// Inserts one row per status with consecutive ids from first on. The other values follow from the
// id, so a test can tell rows apart: id 13 becomes ORDER-13 with error code E13, received at
// 08:00:13.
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

void TestFailureWatch::newRecordsMakeOneNotification()
{
    uploads(1, {"e", "p"}); // there before the watch: never told
    FailureWatch watch(QStringLiteral("Fidaware Upload"), NotifyOn::Errors);
    watch.start(m_db->connection());
    QVERIFY(!watch.check(m_db->connection()));

    // Ids 10, 12 and 13 fail and 11 succeeds, which makes three errors with 13 as the newest. If
    // the row of the other interface were counted, the result would be 4 and 20.
    uploads(10, {"e", "p", "e", "e"});
    uploads(20, {"e"}, QStringLiteral("ESCON")); // another view's error
    const auto found = watch.check(m_db->connection());
    QVERIFY(found);
    QCOMPARE(found->count, 3);
    QCOMPARE(found->newestId, 13);

    DesktopNotifier notifier(m_connection);
    QVERIFY(notifier.isAvailable());
    // A spy records only what is emitted after its construction, so it has to exist before show().
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    notifier.show(notificationSummary(*found, watch.view()), notificationBody(*found),
                  watch.view(), found->newestId);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);

    QList<Received> calls = notifyCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].summary, QStringLiteral("3 new errors in Fidaware Upload"));
    QVERIFY2(calls[0].body.contains("ORDER-13") && calls[0].body.contains("E13"),
             qPrintable(calls[0].body));
    // The list alternates action key and button label. The key "open" is what the daemon sends
    // back when the button is chosen, as in openShowsTheRecord().
    QCOMPARE(calls[0].actions,
             (QStringList{"open", "Open", "dismiss", "Dismiss"}));
    // In the notification protocol 0 means a new notification, not the replacement of an older
    // one.
    QCOMPARE(calls[0].replacesId, 0u);

    // Nothing new: nothing to tell. One more error later replaces the notification shown.
    QVERIFY(!watch.check(m_db->connection()));
    // Id 14 is lower than the 20 already stored for the other interface and must still be found,
    // so the watch may not take 20 as the last id seen in its view.
    uploads(14, {"e"});
    const auto later = watch.check(m_db->connection());
    QVERIFY(later);
    QCOMPARE(later->count, 1);
    QCOMPARE(notificationSummary(*later, watch.view()),
             QStringLiteral("1 new error in Fidaware Upload"));
    // Read before the second show(), so that it is surely the id of the first notification, which
    // the second call has to name as the one it replaces.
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
    // The calls below need the id the daemon gave, so its answer has to be in first.
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 5000);

    auto invoke = [&](uint id, const QString& action) {
        QVERIFY(m_daemon->invokeAction(id, action));
    };
    // Another program's notification and Dismiss open nothing.
    invoke(notifier.notificationId() + 100, QStringLiteral("open"));
    invoke(notifier.notificationId(), QStringLiteral("dismiss"));
    invoke(notifier.notificationId(), QStringLiteral("open"));
    QTRY_COMPARE_WITH_TIMEOUT(open.size(), 1, 5000);
    // invokeAction() passes just a notification id and an action key. The view and the record id
    // must therefore be those handed to show().
    QCOMPARE(open[0][0].toString(), QStringLiteral("RESAX"));
    QCOMPARE(open[0][1].toLongLong(), 42);
}

void TestFailureWatch::whatIsTold_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QVariantList>("statuses"); // a null QVariant: NULL
    QTest::addColumn<int>("told");              // 0: nothing
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("tray");
    const QString up = QStringLiteral("Fidaware Upload");
    const QString down = QStringLiteral("Fidaware Download");
    // Two failed, one open, two succeeded. With "errors" 2 are told and with "all" 5, yet the tray
    // text is the same for both, because it counts the new records whatever the setting tells.
    const QVariantList mixed{"p", "e", "o", "p", "e"};
    QTest::newRow("errors") << "errors" << up << mixed << 2 << "2 new errors in Fidaware Upload"
                            << "Fidaware Upload: 5 new records, 2 failed, 1 not finished";
    QTest::newRow("errors, code trimmed, any case")
        << "errors" << up << QVariantList{" E ", "p"} << 1 << "1 new error in Fidaware Upload"
        << "Fidaware Upload: 2 new records, 1 failed";
    QTest::newRow("errors, open") << "errors" << up << QVariantList{"o"} << 0 << ""
                                  << "Fidaware Upload: 1 new record, 0 failed, 1 not finished";
    QTest::newRow("errors, in process") << "errors" << up << QVariantList{"i"} << 0 << ""
                                        << "Fidaware Upload: 1 new record, 0 failed, 1 not finished";
    // Neither an unknown code nor NULL counts as failed. Both count as not finished, so they show
    // in the tray text but bring no notification.
    QTest::newRow("errors, unknown and no status")
        << "errors" << up << QVariantList{"x", QVariant()} << 0 << ""
        << "Fidaware Upload: 2 new records, 0 failed, 2 not finished";
    // A download's status is its Error_Status: 0 succeeded, any other code failed, none unknown.
    QTest::newRow("errors, download") << "errors" << down << QVariantList{0, 7, QVariant(), 0}
                                      << 1 << "1 new error in Fidaware Download"
                                      << "Fidaware Download: 4 new records, 1 failed, 1 not finished";
    QTest::newRow("all") << " ALL " << up << mixed << 5 << "5 new records in Fidaware Upload"
                         << "Fidaware Upload: 5 new records, 2 failed, 1 not finished";
    QTest::newRow("all, in process") << "all" << up << QVariantList{"i"} << 1
                                     << "1 new record in Fidaware Upload"
                                     << "Fidaware Upload: 1 new record, 0 failed, 1 not finished";
    // With "off" the five rows do not reach the tray text either.
    QTest::newRow("off") << "off" << up << mixed << 0 << "" << "Fidaware Upload: no new records";
}

void TestFailureWatch::whatIsTold()
{
    QFETCH(QString, setting);
    QFETCH(QString, view);
    QFETCH(QVariantList, statuses);
    QFETCH(int, told);
    QFETCH(QString, summary);
    QFETCH(QString, tray);
    const auto notifyOn = parseNotifyOn(setting);
    // An unknown word gives an empty optional, as the last check of this test shows, so the value
    // is tested before it is dereferenced below.
    QVERIFY(notifyOn);
    FailureWatch watch(view, *notifyOn);
    watch.start(m_db->connection());
    int id = 1;
    for (const QVariant& status : std::as_const(statuses)) {
        // The download view judges by Error_Status, so the test's value goes there and Status
        // stays "p" in each row. The row with 7 must count as failed in spite of that "p".
        if (view == u"Fidaware Download")
            m_db->insert(QStringLiteral("DOWNLOAD_TABLE"),
                         {{"Download_Id", id}, {"Interface_name", "FIDAWARE"},
                          {"Object_Name", QStringLiteral("ITEM-%1").arg(id)}, {"Status", "p"},
                          {"Error_Status", status}, {"Error_code", QStringLiteral("E%1").arg(id)},
                          {"Data_sent", QDateTime(QDate(2026, 12, 18), QTime(8, 0).addSecs(id))}});
        else
            m_db->insert(QStringLiteral("UPLOAD_TABLE"),
                         {{"Upload_Id", id}, {"Interface_name", "FIDAWARE"},
                          {"Object_Name", QStringLiteral("ORDER-%1").arg(id)}, {"Status", status},
                          {"Error_Code", QStringLiteral("E%1").arg(id)},
                          {"Data_received", QDateTime(QDate(2026, 12, 18), QTime(8, 0).addSecs(id))}});
        ++id;
    }
    const auto found = watch.check(m_db->connection());
    // A told of 0 means that check() returns no value at all, not a result with count 0. The
    // summary column is empty in those rows and is not compared.
    QCOMPARE(found.has_value(), told > 0);
    if (found) {
        QCOMPARE(found->count, told);
        QCOMPARE(notificationSummary(*found, watch.view()), summary);
    }
    TrayState state;
    // lastCheck() has the counts even when check() returned nothing; that is how records that
    // bring no notification get into the tray text.
    state.add(watch.lastCheck());
    QCOMPARE(state.toolTip(watch.view()), tray);
    QVERIFY(!parseNotifyOn(QStringLiteral("sometimes")));
}

void TestFailureWatch::noServiceNoError()
{
    QProcess bare;
    const QString address = test::NotificationDaemon::startBus(bare);
    QVERIFY2(!address.isEmpty(), "dbus-daemon did not start");
    {
        // The block ends the notifier and this connection object before the bus is disconnected
        // and its process stopped. The name "bare" keeps the connection apart from the daemon's.
        QDBusConnection empty = QDBusConnection::connectToBus(address, QStringLiteral("bare"));
        QVERIFY(empty.isConnected());
        DesktopNotifier notifier(empty);
        QVERIFY(!notifier.isAvailable());
        QSignalSpy shown(&notifier, &DesktopNotifier::shown);
        // The pattern matches any text, so a warning from here to the end of this test function
        // fails it, also in the second block.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        notifier.show(QStringLiteral("1 new error in RESAX"), QString(), QStringLiteral("RESAX"), 1);
        // No signal tells that nothing will happen, so an unwanted shown gets 200 ms to arrive.
        QTest::qWait(200);
        QCOMPARE(shown.size(), 0);
    }
    {
        // No bus at all.
        DesktopNotifier notifier(QDBusConnection(QStringLiteral("no such bus")));
        QVERIFY(!notifier.isAvailable());
        notifier.show(QStringLiteral("x"), QString(), QStringLiteral("RESAX"), 1);
    }
    // Qt keeps a named connection registered after the last object for it is gone. It is released
    // here, while the bus still runs.
    QDBusConnection::disconnectFromBus(QStringLiteral("bare"));
    test::stopServerProcess(bare);
}

// The tray state adds up the checks until looked() is called and shows the highest level among
// them: Errors, then Unfinished, then AllSucceeded, and NoRecords when nothing was added.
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
    // A single success is nothing to tell under NotifyOn::Errors, but the tray still counts it:
    // three records before and this one make 4.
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
    // looked() cleared the counts as well as the level, so this is 1 record and not 5.
    QCOMPARE(tray.toolTip(watch.view()), QStringLiteral("Fidaware Upload: 1 new record, 0 failed"));
    // A record still in process is no success: the mark says not all finished, an error still
    // outranks it.
    uploads(6, {"i"});
    watch.check(m_db->connection());
    tray.add(watch.lastCheck());
    QCOMPARE(tray.level(), TrayLevel::Unfinished);
    uploads(7, {"e", "p"});
    watch.check(m_db->connection());
    tray.add(watch.lastCheck());
    QCOMPARE(tray.level(), TrayLevel::Errors);
    // Counted since looked(): id 5 succeeded, 6 is in process, 7 failed and 8 succeeded.
    QCOMPARE(tray.toolTip(watch.view()),
             QStringLiteral("Fidaware Upload: 4 new records, 1 failed, 1 not finished"));
}

KESTRO_TEST_MAIN(TestFailureWatch)
#include "tst_failurewatch.moc"
