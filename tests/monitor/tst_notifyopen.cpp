// The notification's Open, chosen on the test's own notification daemon, opens the event viewer
// of the main window on the notified record: selected, in sight, with the list's focus.
#include "monitor/gui/frmEventViewer.h"
#include "monitor/notify/SessionWatch.h"
#include "base/ApplicationState.h"
#include "base/Settings.h"
#include "base/gui/ChildWindows.h"
#include "app/mdiBoiList.h"
#include "support/EventDb.h"
#include "support/NotificationDaemon.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QItemSelectionModel>
#include <QTreeWidget>

using namespace kestro;
using kestro::gui::frmEventViewer;

Q_DECLARE_METATYPE(kestro::MessageAnswer)

namespace {

const QDate kDay(2026, 12, 18);

void addUpload(test::EventDb& db, int id, const QString& status)
{
    db.insert(QStringLiteral("UPLOAD_TABLE"),
              {{"Upload_Id", id}, {"Interface_name", "FIDAWARE"},
               {"Object_Name", QStringLiteral("ORDER-%1").arg(id)}, {"Status", status},
               {"Error_Code", QStringLiteral("E%1").arg(id)},
               {"Data_received", QDateTime(kDay, QTime(8, 0)).addSecs(id)}});
}

void addDownloads(test::EventDb& db, int first, int last)
{
    for (int id = first; id <= last; ++id)
        db.insert(QStringLiteral("DOWNLOAD_TABLE"),
                  {{"Download_Id", id}, {"Interface_name", "FIDAWARE"},
                   {"Object_Name", QStringLiteral("ITEM-%1").arg(id)}, {"Status", "p"},
                   {"Error_Status", 0}, {"Data_sent", QDateTime(kDay, QTime(7, 0)).addSecs(id)}});
}

frmEventViewer* viewerOf(const gui::mdiBoiList& window)
{
    for (QMdiSubWindow* frame : window.mdiArea()->subWindowList())
        if (auto* viewer = qobject_cast<frmEventViewer*>(frame->widget()))
            return viewer;
    return nullptr;
}

QStringList idsShown(const frmEventViewer& viewer)
{
    QStringList ids;
    for (int i = 0; i < viewer.eventList()->topLevelItemCount(); ++i)
        ids << viewer.eventList()->topLevelItem(i)->text(0).trimmed();
    return ids;
}

QStringList idsOf(test::EventDb& db, const QString& sql)
{
    QStringList ids;
    QSqlQuery query = db.connection().run({sql, {}});
    while (query.next())
        ids << query.value(0).toString();
    return ids;
}

} // namespace

class tst_notifyopen : public QObject {
    Q_OBJECT
    std::unique_ptr<test::NotificationDaemon> m_daemon;
    std::unique_ptr<test::ScriptedPrompter> m_prompts;
    InstallationSettings m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        m_daemon = std::make_unique<test::NotificationDaemon>();
        QVERIFY2(m_daemon->isReady(), qPrintable(m_daemon->errorText()));
        m_settings = settings();
        settings().notifyOn = QStringLiteral("errors");
        // Checked by the test alone: the period never ends while it runs.
        settings().eventPollSeconds = 3600;
        appState().interfaceName = QStringLiteral("fidaware");
    }
    void cleanupTestCase()
    {
        monitor::sessionWatch().stop();
        settings() = m_settings;
        m_daemon.reset();
    }
    void init()
    {
        m_prompts = std::make_unique<test::ScriptedPrompter>();
        QVERIFY(m_daemon->clearCalls());
        // A notifier of its own each time: the ids the daemon gives start again.
        monitor::sessionWatch().setNotificationBus(m_daemon->connection());
    }
    void cleanup()
    {
        monitor::sessionWatch().stop();
        frmEventViewer::setConnectionLookup({});
        m_prompts.reset();
    }

    void openSelectsTheRecord_data();
    void openSelectsTheRecord();
};

void tst_notifyopen::openSelectsTheRecord_data()
{
    QTest::addColumn<QString>("openOn");  // the viewer's view when Open is chosen; empty: closed
    QTest::addColumn<bool>("checkARow");  // a row of it checked
    QTest::addColumn<QString>("search");  // a search on it: the view's condition and this
    QTest::addColumn<int>("later");       // records that succeed after the failed one
    QTest::addColumn<bool>("deleted");    // the failed record deleted before Open
    QTest::addColumn<MessageAnswer>("answer"); // to the question, if asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("view");    // the viewer's view afterwards
    QTest::addColumn<bool>("selected");

    const QString up = QStringLiteral("Fidaware Upload");
    const QString down = QStringLiteral("Fidaware Download");
    const auto yes = MessageAnswer::Yes;
    const auto no = MessageAnswer::No;
    QTest::newRow("viewer closed, on page 1") << "" << false << "" << 0 << false << yes << false << up << true;
    QTest::newRow("viewer closed, beyond page 1") << "" << false << "" << 150 << false << yes << false << up << true;
    QTest::newRow("viewer on the view, beyond page 1") << up << false << "" << 150 << false << yes << false << up << true;
    QTest::newRow("viewer on another view") << down << false << "" << 0 << false << yes << false << up << true;
    QTest::newRow("another view, checked row, switched") << down << true << "" << 0 << false << yes << true << up << true;
    QTest::newRow("another view, checked row, kept") << down << true << "" << 0 << false << no << true << down << false;
    // A search that holds the record stays; one that leaves it out is dropped if the operator agrees.
    QTest::newRow("search that holds it") << up << false << "Upload_Id > 40" << 150 << false << yes << false << up << true;
    QTest::newRow("search without it, widened") << up << false << "Upload_Id <= 10" << 0 << false << yes << true << up << true;
    QTest::newRow("search without it, kept") << up << false << "Upload_Id <= 10" << 0 << false << no << true << up << false;
    QTest::newRow("deleted meanwhile") << "" << false << "" << 0 << true << yes << false << up << false;
}

void tst_notifyopen::openSelectsTheRecord()
{
    QFETCH(QString, openOn);
    QFETCH(bool, checkARow);
    QFETCH(QString, search);
    QFETCH(int, later);
    QFETCH(bool, deleted);
    QFETCH(MessageAnswer, answer);
    QFETCH(bool, asked);
    QFETCH(QString, view);
    QFETCH(bool, selected);

    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillUploads(1, 50, QStringLiteral("FIDAWARE"), kDay);
    addDownloads(db, 1, 20);
    const QString connection = db.connectionString();
    frmEventViewer::setConnectionLookup([connection] { return connection; });

    gui::mdiBoiList window;
    window.resize(1100, 760);
    window.show();
    window.mnuEvenView_Click();
    frmEventViewer* viewer = viewerOf(window);
    QVERIFY(viewer);
    // The viewer's first view starts the watch.
    monitor::sessionWatch().watch(connection, QStringLiteral("Fidaware Upload"));
    QVERIFY(monitor::sessionWatch().isWatching());
    // Where the operator left the viewer. A view loaded later is watched instead, so the viewer
    // goes to another view after the notification, as an operator's would before choosing Open.
    const auto placeViewer = [&] {
        if (openOn.isEmpty()) {
            gui::activeChild()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!viewerOf(window));
            return;
        }
        QVERIFY(viewer->showRecord(openOn, 1));
        QCOMPARE(viewer->strInterface, openOn);
        if (!search.isEmpty()) {
            viewer->strQuery.text += QStringLiteral(" and ") + search;
            viewer->loadEvents(QString());
        }
        if (checkARow)
            viewer->eventList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    };
    const bool otherView = !openOn.isEmpty() && openOn != monitor::sessionWatch().watchedView();
    if (!otherView)
        placeViewer();
    if (QTest::currentTestFailed())
        return;

    addUpload(db, 51, QStringLiteral("e"));
    for (int id = 52; id < 52 + later; ++id)
        addUpload(db, id, QStringLiteral("p"));
    monitor::sessionWatch().checkNow();
    QTRY_VERIFY_WITH_TIMEOUT(monitor::sessionWatch().notificationId() != 0, 5000);
    const QList<test::ReceivedNotification> calls = m_daemon->notifyCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].summary, QStringLiteral("1 new error in Fidaware Upload"));
    // The failed record, as the database has it.
    const QStringList failed = idsOf(db, "select Upload_Id from UPLOAD_TABLE where Status = 'e'");
    QCOMPARE(failed.size(), 1);
    if (otherView)
        placeViewer();
    if (QTest::currentTestFailed())
        return;
    if (deleted)
        db.exec(QStringLiteral("delete from UPLOAD_TABLE where Upload_Id = ?"), {failed[0].toInt()});

    m_prompts->queueAnswer(answer);
    QVERIFY(m_daemon->invokeAction(monitor::sessionWatch().notificationId(), QStringLiteral("open")));
    QTRY_VERIFY_WITH_TIMEOUT(viewerOf(window) && (m_prompts->messages.size() > 0 ||
                                                  viewerOf(window)->strInterface == view),
                             5000);
    // The Open is handled whole once the viewer shows the view; a question comes before.
    QTRY_VERIFY_WITH_TIMEOUT(!asked || m_prompts->messages.size() == 1, 5000);
    QCoreApplication::processEvents();
    viewer = viewerOf(window);
    QCOMPARE(viewer->strInterface, view);
    QCOMPARE(m_prompts->messages.size(), asked ? 1 : 0);
    if (asked) {
        QVERIFY2(m_prompts->messages[0].text.contains(search.isEmpty() ? "1 checked event"
                                                                        : "The search of"),
                 qPrintable(m_prompts->messages[0].text));
        QCOMPARE(m_prompts->messages[0].buttons, MessageButtons::YesNoDefaultNo);
    }

    const QList<QTreeWidgetItem*> chosen = viewer->eventList()->selectedItems();
    if (!selected) {
        auto* line = test::child<QLabel>(*viewer, "lblNewRecords");
        QCOMPARE(line->text().contains("Record " + failed[0] + " is no longer in the event database"),
                 deleted);
        if (deleted)
            QVERIFY(chosen.isEmpty());
        else if (search.isEmpty()) // kept: the operator's view and checked row stay as they were
            QCOMPARE(viewer->checkedRows().size(), 1);
        else // kept: the search's records
            QCOMPARE(idsShown(*viewer), idsOf(db, "select Upload_Id from UPLOAD_TABLE where " +
                                                      search + " order by Upload_Id desc"));
        return;
    }
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen[0]->text(0).trimmed(), failed[0]);
    QCOMPARE(viewer->eventList()->currentItem(), chosen[0]);
    // The whole row, as a click selects it.
    QVERIFY(viewer->eventList()->selectionModel()->isRowSelected(
        viewer->eventList()->indexOfTopLevelItem(chosen[0]), QModelIndex()));
    QCOMPARE(viewer->focusWidget(), viewer->eventList());
    const QRect place = viewer->eventList()->visualItemRect(chosen[0]);
    QVERIFY(viewer->eventList()->viewport()->rect().contains(place.center()));
    // The page shown holds the records from it on, as the database orders them (by id, newest
    // first); beyond page 1, the page line numbers it once the records before it are counted.
    const QStringList page = idsShown(*viewer);
    if (later == 0) {
        QCOMPARE(page, idsOf(db, "select Upload_Id from UPLOAD_TABLE where Interface_name = "
                                 "'FIDAWARE' order by Upload_Id desc limit 100"));
        return;
    }
    QCOMPARE(page, idsOf(db, QStringLiteral("select Upload_Id from UPLOAD_TABLE where "
                                            "Interface_name = 'FIDAWARE' and Upload_Id <= %1%2 "
                                            "order by Upload_Id desc limit 100")
                                 .arg(failed[0], search.isEmpty() ? QString()
                                                                  : QStringLiteral(" and ") + search)));
    auto* pageLine = test::child<QLabel>(*viewer, "lblPageStatus");
    const QRegularExpression numbered(QStringLiteral("^Page (\\d+) of (\\d+) "));
    QTRY_VERIFY_WITH_TIMEOUT(numbered.match(pageLine->text()).hasMatch(), 5000);
    const QRegularExpressionMatch match = numbered.match(pageLine->text());
    QVERIFY2(match.captured(1).toInt() > 1, qPrintable(pageLine->text()));
    QCOMPARE(match.captured(1), match.captured(2)); // nothing older than a page follows
}

KESTRO_GUI_TEST_MAIN(tst_notifyopen)
#include "tst_notifyopen.moc"
