/*
 * Drives the event viewer window through its real controls against test databases and checks what
 * an operator would see: rows, page line, messages and the SQL text that was opened. Tests open a
 * viewer on a chosen login interface and connection, press buttons or keys, and read the widgets
 * back. Rows are compared at once because a load finishes inside the click, while totals and page
 * numbers may come later from a background worker and are waited for with QTRY macros. Modal
 * dialogs and message answers have to be queued before the action that opens them, since that
 * action blocks until they close.
 */
#include "Backends.h"
#include "monitor/BackgroundCount.h"
#include "monitor/EventRendering.h"
#include "monitor/EventSchema.h"
#include "monitor/gui/EventListDetails.h"
#include "monitor/gui/frmEventViewer.h"
#include "monitor/gui/frmSearch.h"
#include "base/ApplicationState.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "base/gui/ChildWindows.h"
#include "app/mdiBoiList.h"
#include "support/DevBroker.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Controls.h"
#include "support/gui/GuiTestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

using kestro::test::child;

using namespace kestro;
using gui::frmEventViewer;
using kestro::test::backendNames;
using kestro::test::idRange;

namespace {

// The clock is set to this date and the fixtures are dated relative to it, so a search by date
// gives the same rows on whatever day the tests run. The SQL in largeRecordsKeepMemoryBounded
// spells the same date out as text and has to follow a change here.
const QDate kToday(2026, 12, 17);

// Reads the item texts from top to bottom, so a comparison covers order and number of rows as well
// as content. These are the texts the items hold; what the delegate paints can be shorter, as
// shownCellsAreShortTipsWhole shows.
QStringList column(const frmEventViewer& viewer, int index)
{
    QStringList texts;
    const QTreeWidget* list = viewer.eventList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(index);
    return texts;
}

// QPushButton::click does nothing on a disabled button, so a test that needs the click to act must
// first wait until the button is enabled, as cmdLast is not while the count is running.
void click(const QWidget& parent, const char* name)
{
    child<QPushButton>(parent, name)->click();
}

// The next search dialog gets its fields filled and Search pressed.
void queueSearch(std::function<void(gui::frmSearch&)> fill = {})
{
    // The hook runs later, inside the modal dialog's own event loop, so fill is captured by value:
    // the argument is gone by then. A search that is queued but not used up by the end of the test
    // makes cleanup() fail.
    gui::queueModalHook([fill](QDialog& dialog) {
        // The cast to a reference throws std::bad_cast when another dialog opens than the expected
        // one, so the hook cannot press a button in the wrong window.
        auto& search = dynamic_cast<gui::frmSearch&>(dialog);
        // The default argument is an empty std::function, and calling that would throw; without a
        // fill the dialog is searched with the values it opened with.
        if (fill)
            fill(search);
        child<QPushButton>(search, "cmdSearch")->click();
    });
}

// Chooses an entry as an operator would. The QVERIFY inside returns from this helper and not from
// the test, so a missing view is recorded as a failure while the caller carries on.
void chooseView(frmEventViewer& viewer, const QString& view)
{
    auto* combo = child<QComboBox>(viewer, "cmbInterfaces");
    const int index = combo->findText(view);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    // QComboBox emits activated for user input but not for setCurrentIndex, so it is emitted by
    // hand. That also makes choosing the current view again count as a choice, which
    // sameViewAgainReloadsItsStatement depends on.
    Q_EMIT combo->activated(index);
}

QString labelText(const frmEventViewer& viewer, const char* name)
{
    return child<QLabel>(viewer, name)->text();
}

// Holds every background count at its start until released; the count itself is the real one,
// on the worker's own connection.
class HeldCounts {
public:
    // Create it before the viewer whose counts it shall hold, because a count that started earlier
    // has already passed the hook. Counts take gates in the order they reach the hook: the first
    // waits at gate 0, the second at 1, and a ninth would share gate 0 with the first.
    HeldCounts()
    {
        monitor::BackgroundCount::setBeforeCountHook([this] { m_gates[m_started++ % 8].acquire(); });
    }
    // The order matters: the gates are opened first, or blocked workers would use up the 30
    // seconds of the wait; the hook is removed last, when the workers that use this object's gates
    // have been waited for. Ten permits a gate also let counts through that arrive while this
    // runs.
    ~HeldCounts()
    {
        for (QSemaphore& gate : m_gates)
            gate.release(10);
        monitor::BackgroundCount::waitForWorkers(30'000);
        monitor::BackgroundCount::setBeforeCountHook({});
    }
    // Lets the count started n-th (from 0) go on.
    void release(int n) { m_gates[n].release(); }

private:
    // Atomic because the hook runs on the worker threads and two counts may start at the same
    // time.
    std::atomic<int> m_started{0};
    // The semaphores start without permits, so acquire() blocks until release(n) or the destructor
    // adds some.
    QSemaphore m_gates[8];
};

// Sends a real mouse click, so the header's own handling of section clicks is tested too. The
// position is in viewport coordinates and lies a few pixels inside the section's left edge, which
// works for narrow columns as well.
void clickHeader(frmEventViewer& viewer, int section)
{
    QHeaderView* header = viewer.eventList()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
}

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after each run, and
// repeats a test for the rows its _data slot adds. Tests with backend rows open their database
// through m_backends, the others use an EventDb of their own. Local objects are declared database
// first, viewer last, so that the viewer is destroyed while its database still exists.
class tst_eventviewer : public QObject {
    Q_OBJECT
    test::Backends m_backends;
    // Takes the place of the message boxes: it records the messages shown and gives the answers
    // queued for them. A test that expects no message checks that the recorded list is empty.
    std::unique_ptr<test::ScriptedPrompter> m_prompts;

    // The login interface and the connection lookup are set before the viewer is constructed,
    // since it loads its first rows on opening. The lookup is static and stays in force after this
    // call, so the string is captured by value. The caller owns the viewer and can close it with
    // reset().
    std::unique_ptr<frmEventViewer> openViewer(const QString& interfaceName,
                                               const QString& connectionString)
    {
        appState().interfaceName = interfaceName;
        frmEventViewer::setConnectionLookup([connectionString] { return connectionString; });
        auto viewer = std::make_unique<frmEventViewer>();
        viewer->show();
        return viewer;
    }

    static void addBackends() { test::addDriverBackendRows(); }

private Q_SLOTS:
    // Hooks left behind by a failed test are dropped here, so they cannot answer a dialog of the
    // next one.
    void init()
    {
        m_prompts = std::make_unique<test::ScriptedPrompter>();
        Clock::setFixed(QDateTime(kToday, QTime(15, 0)));
        gui::clearModalHooks();
    }
    void cleanup()
    {
        // A hook that is still queued means that a dialog the test counted on did not open.
        QCOMPARE(gui::pendingModalHooks(), 0);
        m_prompts.reset();
        Clock::reset();
    }

    void financeOpensEmptyAndTwinSearches();
    void resaxListsAllEvents_data() { addBackends(); }
    void resaxListsAllEvents();
    void paging_data() { addBackends(); }
    void paging();
    void pagesStayExactWhileRecordsArrive_data() { addBackends(); }
    void pagesStayExactWhileRecordsArrive();
    void reloadOnAMiddlePageKeepsItsRecords_data() { addBackends(); }
    void reloadOnAMiddlePageKeepsItsRecords();
    void firstPageBeforeTheCount();
    void closingAbandonsTheCount();
    void reloadAbandonsTheCount();
    void abandonedCountIsStopped_data() { addBackends(); }
    void abandonedCountIsStopped();
    void newRecordsLine_data() { addBackends(); }
    void newRecordsLine();
    void failedCheckIsToldOnce_data() { addBackends(); }
    void failedCheckIsToldOnce();
    void shownCellsAreShortTipsWhole();
    void longTextsAreReadWholeOnDemand_data() { addBackends(); }
    void longTextsAreReadWholeOnDemand();
    void largeRecordsKeepMemoryBounded();
    void maximizedViewerIsNotRecentred();
    void idAndDateClicksReloadAnUploadView_data() { addBackends(); }
    void idAndDateClicksReloadAnUploadView();
    void statusSortsThePageLocally();
    void deleteCheckedRows_data();
    void deleteCheckedRows();
    void deleteWithoutCheckedRowsDoesNothing();
    void refusedDeleteDeletesNothing();
    void selectAll();
    void messages();
    void loadErrorRestoresThePointer();
    void messagesShowTheNormalPointer();
    void rowsStayOnOneLine();
    void columnsFitTheirTexts();
    void sameViewAgainReloadsItsStatement();
    void doubleClickAndMailSeams();
    void menuOpensTheViewerAsAChild();
    void connectionStringFromTheBrokerConfiguration();
};

// A finance login has no events of its own: it offers a choice of views and stays empty, without a
// message, until one is chosen. Choosing a view opens the search dialog, and the rows come from
// that search.
void tst_eventviewer::financeOpensEmptyAndTwinSearches()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillEvents(1, 3, "TWIN", kToday);
    // Event 4 is a day older and event 5 belongs to another interface. The expected ids 3, 2, 1
    // show that a search with the dialog's own values leaves both out.
    db.fillEvents(4, 4, "TWIN", kToday.addDays(-1));
    db.fillEvents(5, 5, "LON", kToday);

    auto viewer = openViewer("Finance", db.connectionString());
    auto* combo = child<QComboBox>(*viewer, "cmbInterfaces");
    QVERIFY(combo->isVisible());
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->itemText(0), QStringLiteral("RESAX"));
    QCOMPARE(combo->itemText(3), QStringLiteral("TWIN"));
    // An index of -1 is how QComboBox says that nothing is selected, so no view is preset.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(viewer->eventList()->topLevelItemCount(), 0);
    QCOMPARE(viewer->eventList()->headerItem()->text(4), QStringLiteral("Data"));
    QCOMPARE(viewer->eventList()->headerItem()->text(7), QStringLiteral("Error Description"));
    QVERIFY(m_prompts->messages.isEmpty());

    // The dialog is gone when chooseView returns, so the hook copies the interface name out while
    // it is open. It is lower case there, although the combo box and the header show TWIN.
    QString searched;
    queueSearch([&searched](gui::frmSearch& search) { searched = search.strSearchInterface; });
    chooseView(*viewer, "TWIN");
    QCOMPARE(searched, QStringLiteral("twin"));
    QCOMPARE(child<QLabel>(*viewer, "lblHeader")->text(),
             QStringLiteral("Events of interface TWIN"));
    QCOMPARE(column(*viewer, 0), (QStringList{"3", "2", "1"}));
    QVERIFY(m_prompts->messages.isEmpty());
}

// This login loads its records on opening, without a search and with the choice of views hidden.
// Events three days old are listed too, so no date limit applies here, and the LON event is left
// out.
void tst_eventviewer::resaxListsAllEvents()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    db->fillEvents(1, 5, "RESAX", kToday.addDays(-3));
    db->fillEvents(6, 6, "LON", kToday);
    auto viewer = openViewer("resax", db->connectionString());
    QVERIFY(child<QComboBox>(*viewer, "cmbInterfaces")->isHidden());
    QCOMPARE(viewer->eventList()->headerItem()->text(4), QStringLiteral("Key Information"));
    QCOMPARE(child<QLabel>(*viewer, "lblHeader")->text(),
             QStringLiteral("Events of interface resax"));
    QCOMPARE(column(*viewer, 0), idRange(5, 1));
    // The fixture gives odd ids the status Error and even ones Success, so ids 5 to 1 read Error,
    // Success, Error, Success, Error. Other tests build on this alternation.
    QCOMPARE(column(*viewer, 3), (QStringList{"Error", "Success", "Error", "Success", "Error"}));
    // The login name is lower case but the statement compares with upper case. The two spaces
    // before the order clause are part of the text the viewer builds and are compared exactly.
    QVERIFY(viewer->openedStatement().text.endsWith("'RESAX'  order by Event_id desc"));
    QVERIFY(m_prompts->messages.isEmpty());
}

// A page holds 100 records, newest first: 250 records make pages 250 to 151, 150 to 51 and 50 to
// 1. Next on the last page and Previous on the first leave rows and page number as they are.
void tst_eventviewer::paging()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    db->fillEvents(1, 250, "EPOS", kToday);
    auto viewer = openViewer("epos", db->connectionString());
    // The page total comes from the background count, so it is waited for. The rows below are
    // compared directly because page 1 is read while the viewer opens.
    QTRY_COMPARE(viewer->iPageCount, 3);
    QCOMPARE(viewer->iCurPage, 1);
    QCOMPARE(column(*viewer, 0), idRange(250, 151));

    click(*viewer, "cmdNext");
    QCOMPARE(column(*viewer, 0), idRange(150, 51));
    click(*viewer, "cmdLast");
    QCOMPARE(viewer->iCurPage, 3);
    QCOMPARE(column(*viewer, 0), idRange(50, 1));
    click(*viewer, "cmdNext");
    QCOMPARE(viewer->iCurPage, 3);
    QCOMPARE(column(*viewer, 0), idRange(50, 1));
    // A reload keeps the place, and numbers its page once the records before it are counted.
    QTest::keyClick(viewer->eventList(), Qt::Key_F5);
    // The rows must be back as soon as the key press returns; the page number on the next line may
    // come later, since it needs the count.
    QCOMPARE(column(*viewer, 0), idRange(50, 1));
    QTRY_COMPARE(viewer->iCurPage, 3);
    click(*viewer, "cmdFirst");
    QCOMPARE(column(*viewer, 0), idRange(250, 151));
    click(*viewer, "cmdPrev");
    QCOMPARE(viewer->iCurPage, 1);
    QCOMPARE(column(*viewer, 0), idRange(250, 151));
    // Last follows the count of the reload.
    for (const char* name : {"cmdFirst", "cmdPrev", "cmdNext", "cmdLast"})
        QTRY_VERIFY(child<QPushButton>(*viewer, name)->isEnabled());

    // With records gone before the page shown, a reload still shows the records it showed;
    // the pages before it end where it begins.
    click(*viewer, "cmdLast");
    // This removes 130 records, all of them ahead of the page on screen, which shows 50 to 1. The
    // 70 records from 120 to 51 stay ahead of it and fill a single page, so the page shown becomes
    // number 2 of 2.
    db->exec("delete from EVENT_LOG_TABLE where Event_id > 120");
    click(*viewer, "cmdRefresh");
    QCOMPARE(column(*viewer, 0), idRange(50, 1));
    QTRY_COMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 2 of 2 (120 records)"));
    click(*viewer, "cmdPrev");
    // Only 70 rows: the page ends right before record 50, where the following page begins, and is
    // not filled up to 100 with records that page already shows.
    QCOMPARE(column(*viewer, 0), idRange(120, 51));
    QCOMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 1 of 2 (120 records)"));
    QVERIFY(m_prompts->messages.isEmpty());
}

// Pages have to continue from the records already shown, not from a row offset. With an offset,
// ten arrivals would move page 2 from 150 to 51 to 160 to 61, and the operator would see 160 to
// 151 twice.
void tst_eventviewer::pagesStayExactWhileRecordsArrive()
{
    // The operator's case: 250 records loaded, 10 arrive, ">" twice.
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    db->fillEvents(1, 250, "EPOS", kToday);
    auto viewer = openViewer("epos", db->connectionString());
    QTRY_COMPARE(labelText(*viewer, "lblPageStatus"),
                 QStringLiteral("Page 1 of 3 (250 records)"));
    QStringList seen = column(*viewer, 0);
    db->fillEvents(251, 260, "EPOS", kToday);
    click(*viewer, "cmdNext");
    seen += column(*viewer, 0);
    click(*viewer, "cmdNext");
    seen += column(*viewer, 0);
    // The three pages joined together must give each id from 250 down to 1 exactly once, so a
    // repeated, skipped or newly arrived record would be noticed.
    QCOMPARE(seen, idRange(250, 1));
    // The total stays at 250 although the table now holds 260 records: paging keeps to what was
    // there at the load, and a refresh on page 1 takes the rest in.
    QCOMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 3 of 3 (250 records)"));
    click(*viewer, "cmdPrev");
    QCOMPARE(column(*viewer, 0), idRange(150, 51));
    click(*viewer, "cmdLast");
    QCOMPARE(column(*viewer, 0), idRange(50, 1));
    // Refresh takes the new records in.
    click(*viewer, "cmdFirst");
    click(*viewer, "cmdRefresh");
    QCOMPARE(column(*viewer, 0), idRange(260, 161));
    QTRY_COMPARE(labelText(*viewer, "lblPageStatus"),
                 QStringLiteral("Page 1 of 3 (260 records)"));
    QVERIFY(m_prompts->messages.isEmpty());
}

// A reload away from page 1 is anchored to the first record on screen. The test changes the
// records ahead of the page and on the page itself, and reloads by button, key, search and delete;
// each time the page must begin with the same record or, if that was deleted, with the next one.
void tst_eventviewer::reloadOnAMiddlePageKeepsItsRecords()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    db->fillEvents(1, 1000, "EPOS", kToday);
    auto viewer = openViewer("epos", db->connectionString());
    // Next does not need the total, so the four clicks can follow at once. Four pages of 100 are
    // passed, and page 5 begins with 1000 - 400 = 600.
    for (int i = 0; i < 4; ++i)
        click(*viewer, "cmdNext");
    QTRY_COMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 5 of 10 (1,000 records)"));
    QCOMPARE(column(*viewer, 0), idRange(600, 501));
    // Records arrive and others go before the page: Refresh shows the same records, and the
    // page's number once the records before it are counted (1,030 - 50 - 600 = 380 before it).
    db->fillEvents(1001, 1030, "EPOS", kToday);
    db->exec("delete from EVENT_LOG_TABLE where Event_id between 900 and 949");
    click(*viewer, "cmdRefresh");
    QCOMPARE(column(*viewer, 0), idRange(600, 501));
    // The 380 records ahead take up four pages, which makes this page 5. The 600 from here on fill
    // six pages, giving 10 in all, in line with 980 records at 100 a page.
    QTRY_COMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 5 of 10 (980 records)"));
    click(*viewer, "cmdPrev");
    QCOMPARE(column(*viewer, 0), idRange(700, 601));
    click(*viewer, "cmdNext");
    // A delete on the page keeps the place: the page begins with the next record.
    viewer->eventList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    viewer->eventList()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // The confirmation is asked inside the click, so the answer has to be queued before it.
    // Without one the delete is declined, as deleteCheckedRows shows.
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click(*viewer, "cmdDelete");
    // Records 600 and 599 are gone, so the page starts at 598 and is filled up to 100 rows again,
    // down to 499.
    QCOMPARE(column(*viewer, 0), idRange(598, 499));
    // So does F5 and a search of the same records.
    QTest::keyClick(viewer.get(), Qt::Key_F5);
    QCOMPARE(column(*viewer, 0), idRange(598, 499));
    queueSearch();
    click(*viewer, "cmdSearch");
    QCOMPARE(column(*viewer, 0), idRange(598, 499));
    QTRY_COMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 5 of 10 (978 records)"));
    // On page 1 a reload shows page 1, with what arrived.
    click(*viewer, "cmdFirst");
    db->fillEvents(1031, 1031, "EPOS", kToday);
    click(*viewer, "cmdRefresh");
    QCOMPARE(column(*viewer, 0).first(), QStringLiteral("1031"));
    // The first text is the delete question. Apart from it only the success message may have
    // appeared, so none of the reloads showed a message.
    QCOMPARE(m_prompts->texts().mid(1), QStringList{"Events deleted successfully!"});
}

// Holds the count to look at the time in which the rows are there and the total is not. Next must
// work then, while Last stays disabled because it needs the total.
void tst_eventviewer::firstPageBeforeTheCount()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillEvents(1, 250, "LON", kToday);
    HeldCounts held;
    auto viewer = openViewer("lon", db.connectionString());
    // Page 1 is there, the count is not: Last waits for it.
    QCOMPARE(column(*viewer, 0), idRange(250, 151));
    QCOMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 1 (counting...)"));
    QVERIFY(!child<QPushButton>(*viewer, "cmdLast")->isEnabled());
    click(*viewer, "cmdNext");
    QCOMPARE(column(*viewer, 0), idRange(150, 51));
    QCOMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 2 (counting...)"));
    // The count was started on page 1, but its answer must go into the line of the page shown by
    // now, which is page 2.
    held.release(0);
    QTRY_COMPARE(labelText(*viewer, "lblPageStatus"),
                 QStringLiteral("Page 2 of 3 (250 records)"));
    QCOMPARE(viewer->iPageCount, 3);
    QVERIFY(child<QPushButton>(*viewer, "cmdLast")->isEnabled());
    click(*viewer, "cmdLast");
    QCOMPARE(column(*viewer, 0), idRange(50, 1));
    // A result of one page is counted by reading it.
    db.exec("delete from EVENT_LOG_TABLE where Event_id > 30");
    click(*viewer, "cmdRefresh");
    // Compared without waiting, although HeldCounts would still block a new count. A result of 30
    // records ends within its first page, so its total is known from the reading itself.
    QCOMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 1 of 1 (30 records)"));
    QVERIFY(m_prompts->messages.isEmpty());
}

// The 150 records go beyond one page, so a background count is needed and is still held when the
// viewer is destroyed. The inner block ends before the last check, so a message caused by the
// released worker would be seen there.
void tst_eventviewer::closingAbandonsTheCount()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillEvents(1, 150, "LON", kToday);
    {
        HeldCounts held;
        auto viewer = openViewer("lon", db.connectionString());
        QCOMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 1 (counting...)"));
        QCOMPARE(monitor::BackgroundCount::runningWorkers(), 1);
        // Closing does not wait for the count, and the count never runs once abandoned.
        QElapsedTimer timer;
        timer.start();
        viewer.reset();
        // The worker is still blocked at its gate here. If closing waited for it, the viewer could
        // not be gone within the second.
        QVERIFY(timer.elapsed() < 1000);
        held.release(0);
        QTRY_COMPARE(monitor::BackgroundCount::runningWorkers(), 0);
        // Delivers whatever the worker may have queued for the main thread, so that an answer to a
        // destroyed viewer would show up now and not in a later test.
        QCoreApplication::processEvents();
    }
    QVERIFY(m_prompts->messages.isEmpty());
}

// Abandoning a count has to stop a statement that is already running in the database, not just
// ignore its answer. Both statements run far longer than the test waits: PostgreSQL sleeps for 600
// seconds, and the recursive query has no end condition.
void tst_eventviewer::abandonedCountIsStopped()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    // Counts that would not end by themselves.
    const monitor::Statement endless{
        backend.startsWith(u"postgres")
            ? QStringLiteral("select count(*) from pg_sleep(600)")
            : QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n) "
                             "select count(*) from n"),
        {}};
    // Each worker adds a permit when it reaches the hook, so acquiring n permits waits until n
    // counts have started.
    QSemaphore started;
    monitor::BackgroundCount::setBeforeCountHook([&started] { started.release(); });
    // The hook refers to the local semaphore. The guard is declared after it and therefore runs
    // before the semaphore is destroyed, also when a check ends the test early.
    auto guard = qScopeGuard([] { monitor::BackgroundCount::setBeforeCountHook({}); });
    {
        monitor::BackgroundCount count;
        // Counts answers of both kinds, results and failures: a stopped statement must not be
        // reported as an error either.
        int answers = 0;
        connect(&count, &monitor::BackgroundCount::counted, [&answers] { ++answers; });
        connect(&count, &monitor::BackgroundCount::failed, [&answers] { ++answers; });
        count.start(db->connectionString(), endless);
        QVERIFY(started.tryAcquire(1, 10'000));
        // Long enough for the statement to be running on the server.
        QTest::qWait(400);
        QCOMPARE(monitor::BackgroundCount::runningWorkers(), 1);
        QElapsedTimer timer;
        timer.start();
        count.abandon();
        // The wait allows 5 seconds while the check below accepts 3, so a slow stop fails with the
        // time it took in the message.
        QTRY_COMPARE_WITH_TIMEOUT(monitor::BackgroundCount::runningWorkers(), 0, 5000);
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QCoreApplication::processEvents();
        QCOMPARE(answers, 0);
    }
    // The program's end stops whatever still counts, and waits a moment at most.
    monitor::BackgroundCount first;
    monitor::BackgroundCount second;
    first.start(db->connectionString(), endless);
    second.start(db->connectionString(), endless);
    // The permit of the first count has been taken above, so these two can only come from the two
    // new workers.
    QVERIFY(started.tryAcquire(2, 10'000));
    QTest::qWait(400);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(monitor::BackgroundCount::stopAll(5000));
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(monitor::BackgroundCount::runningWorkers(), 0);
    QCoreApplication::processEvents();
}

// Two counts are under way after a refresh, and just the one that belongs to the rows on screen
// may set the total. They are released in reverse order so that the outdated one finishes last,
// when it could overwrite the right figure.
void tst_eventviewer::reloadAbandonsTheCount()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillEvents(1, 250, "LON", kToday);
    HeldCounts held;
    auto viewer = openViewer("lon", db.connectionString());
    QCOMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 1 (counting...)"));
    db.exec("delete from EVENT_LOG_TABLE where Event_id <= 20");
    // The second load's count answers; the first one's, let go afterwards, must not count.
    click(*viewer, "cmdRefresh");
    // The first load's worker waits at gate 0 and the refresh's at gate 1. With both running, the
    // refresh has started its own count and the older one has not ended yet.
    QTRY_COMPARE(monitor::BackgroundCount::runningWorkers(), 2);
    held.release(1);
    QTRY_COMPARE(labelText(*viewer, "lblPageStatus"),
                 QStringLiteral("Page 1 of 3 (230 records)"));
    held.release(0);
    QTRY_COMPARE(monitor::BackgroundCount::runningWorkers(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(labelText(*viewer, "lblPageStatus"), QStringLiteral("Page 1 of 3 (230 records)"));
    QCOMPARE(viewer->result().recordCount(), 230);
}

// A failed check for new records stops the timer and writes the reason into the line below the
// list, so the same error does not come back at each interval. A reload that succeeds clears the
// line and starts the timer again.
void tst_eventviewer::failedCheckIsToldOnce()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    db->fillEvents(1, 5, "TWIN", kToday);
    // The settings are shared by the whole process, so the old interval is kept here and put back
    // at the end. The new value is set before the viewer opens because that is when the timer
    // takes it over.
    const int poll = settings().eventPollSeconds;
    settings().eventPollSeconds = 15;
    auto viewer = openViewer("twin", db->connectionString());
    auto* timer = child<QTimer>(*viewer, "tmrPoll");
    QVERIFY(timer->isActive());
    // Renaming the table makes the next check fail in the database itself, on either backend, and
    // can be undone for the reload further down.
    db->exec("alter table EVENT_LOG_TABLE rename to EVENT_LOG_AWAY");
    viewer->pollNewRecords();
    const QString told = labelText(*viewer, "lblNewRecords");
    QVERIFY2(told.startsWith(QStringLiteral("New records are no longer checked (")), qPrintable(told));
    // PostgreSQL folds unquoted names to lower case and SQLite keeps them as written, so the table
    // name is looked for without regard to case.
    QVERIFY2(told.contains(QStringLiteral("event_log_table"), Qt::CaseInsensitive), qPrintable(told));
    QVERIFY(!timer->isActive());
    // No box every few seconds: the line says it, and only the line.
    QVERIFY(m_prompts->messages.isEmpty());
    db->exec("alter table EVENT_LOG_AWAY rename to EVENT_LOG_TABLE");
    QTest::keyClick(viewer.get(), Qt::Key_F5);
    QCOMPARE(labelText(*viewer, "lblNewRecords"), QString());
    QVERIFY(timer->isActive());
    settings().eventPollSeconds = poll;
    QVERIFY(m_prompts->messages.isEmpty());
}

// The check only announces new records; the list changes when the operator reloads. It counts the
// records of the view shown, so LON's events 6 and 10 do not appear in the figure or in the list.
void tst_eventviewer::newRecordsLine()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    db->fillEvents(1, 5, "TWIN", kToday);
    db->fillEvents(6, 6, "LON", kToday);
    const int poll = settings().eventPollSeconds;
    settings().eventPollSeconds = 15;
    auto viewer = openViewer("twin", db->connectionString());
    auto* timer = child<QTimer>(*viewer, "tmrPoll");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 15'000);
    // Called directly, which does the timer's work without waiting 15 seconds. Nothing has arrived
    // since the load, so the line stays empty.
    viewer->pollNewRecords();
    QCOMPARE(labelText(*viewer, "lblNewRecords"), QString());
    // Records of another view do not count; rows checked stay checked: no reload by itself.
    db->fillEvents(7, 9, "TWIN", kToday);
    db->fillEvents(10, 10, "LON", kToday);
    viewer->eventList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    viewer->pollNewRecords();
    QCOMPARE(labelText(*viewer, "lblNewRecords"),
             QStringLiteral("3 new records: press Refresh (F5)"));
    // Neither the rows nor the check mark set above may be touched by the check; a reload here
    // would lose what the operator had marked for deletion.
    QCOMPARE(column(*viewer, 0), idRange(5, 1));
    QCOMPARE(viewer->checkedRows().size(), 1);
    QTest::keyClick(viewer.get(), Qt::Key_F5);
    QCOMPARE(labelText(*viewer, "lblNewRecords"), QString());
    QCOMPARE(column(*viewer, 0), (QStringList{"9", "8", "7", "5", "4", "3", "2", "1"}));
    // A hidden viewer must not go on querying the database, so hiding it stops the timer.
    viewer->hide();
    QVERIFY(!timer->isActive());
    // 0 turns the check off.
    settings().eventPollSeconds = 0;
    auto quiet = openViewer("twin", db->connectionString());
    QVERIFY(!child<QTimer>(*quiet, "tmrPoll")->isActive());
    settings().eventPollSeconds = poll;
    QVERIFY(m_prompts->messages.isEmpty());
}

// Compares three lengths of one text: the single line that is painted, the beginning that the item
// holds, and the whole text in the tool tip.
void tst_eventviewer::shownCellsAreShortTipsWhole()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    QString document = "<Receipts>\n";
    // Lines of 47 characters are added until 3,000 is reached: 11 + 64 * 47 = 3,019, and 3,030
    // with the closing tag. That is more than the list keeps and less than the 4,000 at which a
    // tool tip is cut.
    while (document.size() < 3000)
        document += "    <Line><Item>4711</Item><Qty>3</Qty></Line>\n";
    document += "</Receipts>";
    db.fillEvents(1, 1, "LON", kToday);
    db.exec("update EVENT_LOG_TABLE set Key_information = ? where Event_id = 1", {document});
    auto viewer = openViewer("lon", db.connectionString());
    QTreeWidget* list = viewer->eventList();
    const QModelIndex cell = list->model()->index(0, 4);
    // The delegate's displayText is what gets painted. It turns a line break and the indentation
    // after it into one space, so "<Receipts>" is followed directly by " <Line>".
    const QString shown = static_cast<QStyledItemDelegate*>(list->itemDelegateForIndex(cell))
                              ->displayText(cell.data(), QLocale());
    QVERIFY(!shown.contains('\n'));
    QVERIFY2(shown.size() <= 241, qPrintable(QString::number(shown.size())));
    QVERIFY(shown.startsWith("<Receipts> <Line><Item>4711</Item>"));
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), document);
    // The list holds the beginning; the whole text is read when asked for.
    QCOMPARE(list->topLevelItem(0)->text(4),
             document.left(monitor::kListCharacters).trimmed() + QChar(0x2026));
}

// The list reads no more than kListCharacters of a long text and marks the cut with an ellipsis;
// kWholeTextRole, the tool tip and the report read the record again. Repeated letters make the
// lengths easy to compare, and END at the end of the key shows that the tail was read too.
void tst_eventviewer::longTextsAreReadWholeOnDemand()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    const QString key = QString(1500, u'k') + QStringLiteral("END");
    const QString description = QString(5000, u'd');
    // Exactly at the limit: nothing is missing, so no ellipsis may be added. It catches a
    // comparison that is off by one.
    const QString fits(monitor::kListCharacters, u'f');
    db->fillEvents(1, 2, "LON", kToday);
    db->exec("update EVENT_LOG_TABLE set Key_information = ?, Error_description = ? "
             "where Event_id = 2",
             {key, description});
    db->exec("update EVENT_LOG_TABLE set Key_information = ? where Event_id = 1", {fits});
    auto viewer = openViewer("lon", db->connectionString());
    QTreeWidget* list = viewer->eventList();
    QCOMPARE(column(*viewer, 0), (QStringList{"2", "1"}));
    QTreeWidgetItem* cut = list->topLevelItem(0);
    QCOMPARE(cut->text(4), QString(monitor::kListCharacters, u'k') + QChar(0x2026));
    QCOMPARE(cut->text(7), QString(monitor::kListCharacters, u'd') + QChar(0x2026));
    QCOMPARE(cut->data(4, frmEventViewer::kWholeTextRole).toString(), key);
    QCOMPARE(cut->data(7, frmEventViewer::kWholeTextRole).toString(), description);
    QCOMPARE(cut->data(4, Qt::ToolTipRole).toString(), key);
    // A tool tip ends at 4,000 characters plus the ellipsis. The description of 5,000 is cut
    // there, whereas the key of 1,503 fits whole.
    QCOMPARE(cut->data(7, Qt::ToolTipRole).toString(), QString(4000, u'd') + QChar(0x2026));
    // A text of just the kept length is whole as it is.
    QCOMPARE(list->topLevelItem(1)->text(4), fits);
    // The notification mail reports the whole texts.
    const QList<monitor::ReportRow> report = gui::reportRows(*list);
    QCOMPARE(report.value(0).cells.value(4), key);
    QCOMPARE(report.value(0).cells.value(7), description);
    QCOMPARE(report.value(1).cells.value(4), fits);
    // Gone meanwhile: the cell keeps what the list read.
    db->exec("delete from EVENT_LOG_TABLE where Event_id = 2");
    // The same call returned the whole key before the record was deleted, so the text is read anew
    // at each request and not stored in the item. With nothing left to read, it falls back to the
    // shortened cell text.
    QCOMPARE(cut->data(4, frmEventViewer::kWholeTextRole).toString(), cut->text(4));
    QVERIFY(m_prompts->messages.isEmpty());
}

namespace {

// The process's peak resident memory since the last reset, in bytes; -1 where it cannot be read.
[[maybe_unused]] qint64 peakResident()
{
    // The file comes with Linux's proc file system. Elsewhere it cannot be opened, and the
    // resulting -1 makes the test skip instead of fail.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line looks like "VmHWM:    2048 kB". Dropping the six characters of the label and
    // trimming leaves "2048 kB", whose first word times 1024 gives 2,097,152 bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// On Linux, writing 5 to clear_refs sets the recorded peak back to the memory in use now. QFile
// may buffer the byte, but refs is closed on return, so it is written before the caller reads the
// peak.
[[maybe_unused]] bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

// Opens a view on records far larger than a page should cost and measures the process's peak
// memory. Loading, reloading, a tool tip and painting all fall into the measured span, so reading
// whole records in any of them would raise the peak.
void tst_eventviewer::largeRecordsKeepMemoryBounded()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("The sanitizer's quarantine keeps freed memory resident: the bound measures the "
          "allocator, not the viewer.");
#else
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    // 20 records of 50 MB of key information each.
    db.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 20) "
            "insert into EVENT_LOG_TABLE (Event_id, Interface_name, Event_date, Event_status, "
            "Key_information, Error_description) "
            "select i, 'LON', '2026-12-17 10:00:00', 1, "
            "'<Key>' || replace(hex(zeroblob(25000000)), '0', 'k'), 'failed' from n");
    // Reset after the insert, so that memory used for building the records does not count. Each
    // text is 25,000,000 zero bytes written as 50,000,000 hex digits, which are then replaced by
    // the letter k.
    if (!resetPeakResident() || peakResident() < 0)
        QSKIP("This system does not tell a process's peak memory.");
    auto viewer = openViewer("lon", db.connectionString());
    QCOMPARE(viewer->eventList()->topLevelItemCount(), 20);
    QVERIFY(viewer->eventList()->topLevelItem(0)->text(4).startsWith(QStringLiteral("<Key>kkk")));
    QTest::keyClick(viewer.get(), Qt::Key_F5);
    QCOMPARE(viewer->eventList()->topLevelItemCount(), 20);
    // A tool tip reads the beginning it shows, not the record.
    QCOMPARE(viewer->eventList()->topLevelItem(3)->data(4, Qt::ToolTipRole).toString().size(),
             4001);
    // Renders the window into a pixmap, so the painting of the cells is part of the measurement.
    viewer->grab();
    const qint64 peak = peakResident();
    qInfo("peak resident memory with the view open: %lld MB", peak >> 20);
    // The 20 texts together take 1,000 MB even at one byte a character, so a viewer that kept them
    // all would be far above the limit of 300 MB.
    QVERIFY2(peak < 300LL * 1024 * 1024, qPrintable(QStringLiteral("peak %1 MB").arg(peak >> 20)));
    QVERIFY(m_prompts->messages.isEmpty());
#endif
}

// Opening the viewer from the menu places it in the main window, but later size changes must not
// place it again: after a manual resize it stays at 10, 12, and maximized it fills the area from
// the top left corner with its header in view.
void tst_eventviewer::maximizedViewerIsNotRecentred()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillEvents(1, 3, "TWIN", kToday);
    appState().interfaceName = QStringLiteral("twin");
    const QString connection = db.connectionString();
    frmEventViewer::setConnectionLookup([connection] { return connection; });
    gui::mdiBoiList window;
    window.resize(1100, 760);
    window.show();
    window.entry("mnuEvenView")->trigger();
    QMdiSubWindow* frame = gui::activeChild();
    QVERIFY(frame);
    auto* viewer = qobject_cast<frmEventViewer*>(frame->widget());
    // Taken before the frame is made smaller, so the last check compares the maximized list with
    // the one at opening size and not with the shrunken one.
    const int listHeight = viewer->eventList()->height();
    // Resized by the operator: it stays where it is.
    frame->move(10, 12);
    frame->resize(frame->width() - 100, frame->height() - 80);
    // Lets resize events and anything posted by them run first; a delayed re-centring would
    // otherwise come after the position check.
    QCoreApplication::processEvents();
    QCOMPARE(frame->pos(), QPoint(10, 12));
    frame->showMaximized();
    QCoreApplication::processEvents();
    QCOMPARE(frame->geometry().topLeft(), QPoint(0, 0));
    QVERIFY(frame->geometry().bottom() <= window.mdiArea()->viewport()->height());
    const QLabel* header = child<QLabel>(*viewer, "lblHeader");
    QVERIFY(header->mapTo(window.mdiArea()->viewport(), QPoint(0, 0)).y() >= 0);
    QVERIFY(viewer->eventList()->height() > listHeight);
    QVERIFY(m_prompts->messages.isEmpty());
}

// A click on Id or Date runs the statement again with another order, so the sort covers the whole
// result and not just the page. The first click on a column sorts descending and the second
// ascending; a refresh returns to the default, Id descending.
void tst_eventviewer::idAndDateClicksReloadAnUploadView()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    db->fillUploads(1, 5, "FIDAWARE", kToday);
    db->fillUploads(6, 6, "FIDAWARE", kToday.addDays(-1));
    // Dates fall as the ids rise, so the Id and Date orders differ.
    db->exec("update UPLOAD_TABLE set Data_received = ? where Upload_Id = 2",
             {QDateTime(kToday, QTime(23, 0))});
    auto viewer = openViewer("fidaware", db->connectionString());
    QCOMPARE(viewer->eventList()->topLevelItemCount(), 0);
    queueSearch();
    chooseView(*viewer, "Fidaware Upload");
    QCOMPARE(column(*viewer, 0), idRange(5, 1));
    // strQuery holds the statement without an order clause and openedStatement the one that was
    // run. Comparing the second with this base plus a clause shows that the search conditions
    // survive each sort.
    const QString base = viewer->strQuery.text;
    QVERIFY(base.contains("Interface_name = 'FIDAWARE'"));

    clickHeader(*viewer, 0);
    QCOMPARE(viewer->openedStatement().text, base + " order by Upload_Id desc");
    QCOMPARE(column(*viewer, 0), idRange(5, 1));
    clickHeader(*viewer, 0);
    QCOMPARE(viewer->openedStatement().text, base + " order by Upload_Id asc");
    QCOMPARE(column(*viewer, 0), idRange(1, 5));
    clickHeader(*viewer, 2);
    QCOMPARE(viewer->openedStatement().text, base + " order by Data_received desc");
    // Upload 2 was moved to 23:00 and leads here, while the others follow with falling ids. In Id
    // order it would stand between 3 and 1, so the two sorts cannot be confused.
    QCOMPARE(column(*viewer, 0), (QStringList{"2", "5", "4", "3", "1"}));
    clickHeader(*viewer, 2);
    QCOMPARE(viewer->openedStatement().text, base + " order by Data_received");
    QCOMPARE(column(*viewer, 0), (QStringList{"1", "3", "4", "5", "2"}));
    // Refresh restores the default order on the same statement.
    QTest::keyClick(viewer.get(), Qt::Key_F5);
    QCOMPARE(viewer->openedStatement().text, base + " order by Upload_Id desc");
    QCOMPARE(column(*viewer, 0), idRange(5, 1));
    QVERIFY(m_prompts->messages.isEmpty());
}

// Status is sorted among the rows already loaded, without a new query. Record 7 is added after the
// load as a probe: it must stay out of the list while sorting and appear with the refresh.
void tst_eventviewer::statusSortsThePageLocally()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillEvents(1, 6, "LON", kToday);
    auto viewer = openViewer("lon", db.connectionString());
    const QString opened = viewer->openedStatement().text;
    db.fillEvents(7, 7, "LON", kToday); // would show up on a reload

    clickHeader(*viewer, 3); // the first click sorts descending
    // Six events alternate between the two states, three of each. Descending by text puts Success
    // before Error.
    QCOMPARE(column(*viewer, 3),
             (QStringList{"Success", "Success", "Success", "Error", "Error", "Error"}));
    QCOMPARE(viewer->openedStatement().text, opened);
    QVERIFY(!column(*viewer, 0).contains("7"));
    clickHeader(*viewer, 3);
    QCOMPARE(column(*viewer, 3),
             (QStringList{"Error", "Error", "Error", "Success", "Success", "Success"}));
    // Paging keeps the local sort.
    click(*viewer, "cmdFirst");
    QCOMPARE(column(*viewer, 3).first(), QStringLiteral("Error"));
    QCOMPARE(viewer->localSortColumn(), 3);
    // Refresh restores the default order.
    click(*viewer, "cmdRefresh");
    // A value of -1 stands for no local sort, so the rows are in the order of the statement again.
    QCOMPARE(viewer->localSortColumn(), -1);
    QCOMPARE(column(*viewer, 0), idRange(7, 1));
}

// Runs the test with RESAX on each available backend, and once more with ALCOA on SQLite to cover
// a second login interface.
void tst_eventviewer::deleteCheckedRows_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("interfaceName");
    for (const QString& name : backendNames())
        QTest::newRow(qPrintable(name + " resax")) << name << "RESAX";
    QTest::newRow("sqlite alcoa") << "sqlite"
                                  << "ALCOA";
}

void tst_eventviewer::deleteCheckedRows()
{
    KESTRO_OPEN_EVENT_DB(db, m_backends);
    QFETCH(QString, interfaceName);
    db->fillEvents(1, 25, interfaceName, kToday);
    auto viewer = openViewer(interfaceName.toLower(), db->connectionString());
    QCOMPARE(viewer->eventList()->topLevelItemCount(), 25);
    // The wildcard matches the text of the first column and so returns all rows; the three to
    // delete are picked by id.
    for (QTreeWidgetItem* item : viewer->eventList()->findItems("*", Qt::MatchWildcard))
        if (QStringList{"12", "15", "20"}.contains(item->text(0)))
            item->setCheckState(0, Qt::Checked);
    QCOMPARE(viewer->checkedRows().size(), 3);
    // The rows come back in list order, which is newest first, so 20 leads although 12 is the
    // smallest id picked.
    QCOMPARE(viewer->checkedRows().first()->text(0), QStringLiteral("20")); // top to bottom

    // The question comes first; No, the default, keeps every record.
    const QString question = "Delete the 3 checked events? This cannot be undone.";
    // No answer has been queued, so the prompter declines. The records and also the check marks
    // must still be there afterwards, ready for the second attempt.
    click(*viewer, "cmdDelete");
    QCOMPARE(m_prompts->texts(), QStringList{question});
    QCOMPARE(m_prompts->messages.first().buttons, MessageButtons::YesNoDefaultNo);
    QCOMPARE(db->count("EVENT_LOG_TABLE"), 25);
    QCOMPARE(viewer->checkedRows().size(), 3);

    m_prompts->clear();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click(*viewer, "cmdDelete");
    QCOMPARE(m_prompts->texts(), (QStringList{question, "Events deleted successfully!"}));
    QCOMPARE(m_prompts->messages.last().title, QStringLiteral("Velk"));
    QCOMPARE(db->count("EVENT_LOG_TABLE"), 22);
    QCOMPARE(db->count("EVENT_LOG_TABLE", "Event_id in (12,15,20)"), 0);
    QCOMPARE(viewer->eventList()->topLevelItemCount(), 22);
    // The rows have been loaded again without check marks, and the box for all of them must not
    // claim otherwise.
    QVERIFY(!child<QCheckBox>(*viewer, "chkSelectAll")->isChecked());
}

// With nothing checked, even the question is left out, so the prompter has recorded no message at
// all.
void tst_eventviewer::deleteWithoutCheckedRowsDoesNothing()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillEvents(1, 3, "TWIN", kToday);
    auto viewer = openViewer("twin", db.connectionString());
    click(*viewer, "cmdDelete");
    QVERIFY(m_prompts->messages.isEmpty());
    QCOMPARE(db.count("EVENT_LOG_TABLE"), 3);
}

// The trigger objects to record 3 alone, yet all five must remain: a delete takes effect for all
// checked rows or for none.
void tst_eventviewer::refusedDeleteDeletesNothing()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillEvents(1, 5, "TWIN", kToday);
    db.exec("create trigger keep_three before delete on EVENT_LOG_TABLE when old.Event_id = 3 "
            "begin select raise(abort, 'record 3 is kept'); end");
    auto viewer = openViewer("twin", db.connectionString());
    child<QCheckBox>(*viewer, "chkSelectAll")->click();
    m_prompts->queueAnswer(MessageAnswer::Yes);
    click(*viewer, "cmdDelete");
    // The question comes first and the error second; the reason given by the database has to be
    // part of the text shown.
    QCOMPARE(m_prompts->texts().size(), 2);
    QVERIFY2(m_prompts->texts().last().contains("record 3 is kept"),
             qPrintable(m_prompts->texts().last()));
    QCOMPARE(db.count("EVENT_LOG_TABLE"), 5);
    // The viewer's connection is usable again: a later delete goes through.
    db.exec("drop trigger keep_three");
    m_prompts->queueAnswer(MessageAnswer::Yes);
    // The question names 5 events again without a new selection, so the check marks outlived the
    // failed delete. The last message comes from the reload, which finds the table empty.
    click(*viewer, "cmdDelete");
    QCOMPARE(m_prompts->texts().mid(2),
             (QStringList{"Delete the 5 checked events? This cannot be undone.",
                          "Events deleted successfully!", "No records found!"}));
    QCOMPARE(db.count("EVENT_LOG_TABLE"), 0);
}

void tst_eventviewer::selectAll()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillEvents(1, 4, "TWIN", kToday);
    auto viewer = openViewer("twin", db.connectionString());
    auto* box = child<QCheckBox>(*viewer, "chkSelectAll");
    box->click();
    QCOMPARE(viewer->checkedRows().size(), 4);
    box->click();
    QCOMPARE(viewer->checkedRows().size(), 0);
}

// Goes through the situations in which the viewer has no rows to show and must say why. Each block
// closes its viewer before the next opens, and clearing the prompter lets each comparison list
// that block's messages alone.
void tst_eventviewer::messages()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    {
        auto viewer = openViewer("twin", QString());
        QCOMPARE(m_prompts->texts(),
                 QStringList{
                     "Data source for events not found. Pls contact your systems administrator"});
        QCOMPARE(viewer->eventList()->topLevelItemCount(), 0);
    }
    m_prompts->clear();
    {
        auto viewer = openViewer("twin", db.connectionString());
        QCOMPARE(m_prompts->texts(), QStringList{"No records found!"});
        // An empty result has no page to go to, so all four buttons are off.
        for (const char* name : {"cmdFirst", "cmdPrev", "cmdNext", "cmdLast"})
            QVERIFY(!child<QPushButton>(*viewer, name)->isEnabled());
    }
    m_prompts->clear();
    {
        // A login interface without records of its own: no statement.
        auto viewer = openViewer("ediman", db.connectionString());
        QCOMPARE(m_prompts->texts(), QStringList{"No events maintained for this interface"});
    }
    m_prompts->clear();
    {
        auto viewer = openViewer("finance", db.connectionString());
        // No search is queued because the dialog must not open: without a chosen view the button
        // answers with a message.
        click(*viewer, "cmdSearch");
        QCOMPARE(m_prompts->texts(), QStringList{"Please select an interface."});
        // The WMS views of "all" are the Fidaware ones.
        m_prompts->clear();
    }
    {
        db.fillUploads(1, 2, "CAPS", kToday);
        auto viewer = openViewer("all", db.connectionString());
        QCOMPARE(child<QComboBox>(*viewer, "cmbInterfaces")->count(), 6);
        queueSearch();
        // The table holds uploads of CAPS only. Under the login "all" this view searches for
        // FIDAWARE and therefore finds nothing.
        chooseView(*viewer, "WMS Upload");
        // The search covers FIDAWARE only: no records.
        QCOMPARE(m_prompts->texts(), QStringList{"No records found!"});
        m_prompts->clear();
        click(*viewer, "cmdRefresh");
        QCOMPARE(m_prompts->texts(), QStringList{"No records found!"});
    }
}

// SQLite creates a missing file but not a missing directory, so opening this path fails. The
// message must carry the reason behind its fixed beginning, and the busy pointer must be taken
// back on the error path too.
void tst_eventviewer::loadErrorRestoresThePointer()
{
    auto viewer = openViewer("twin", "sqlite:/nonexistent/events.db");
    QCOMPARE(m_prompts->messages.size(), 1);
    QVERIFY(m_prompts->messages.first().text.startsWith("Error occured "));
    QVERIFY(m_prompts->messages.first().text.size() > QStringLiteral("Error occured ").size());
    // Null means that no override pointer is left, so each one that was set has also been
    // restored.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(viewer->eventList()->topLevelItemCount(), 0);
}

// Records the pointer each message is shown with.
class PointerPrompter final : public Prompter {
public:
    // Registers itself for its whole lifetime and takes over from the scripted prompter, so
    // messages shown meanwhile are recorded here and not in m_prompts.
    PointerPrompter() { setPrompter(this); }
    ~PointerPrompter() override { setPrompter(nullptr); }
    MessageAnswer message(const QString& text, const QString&, MessageButtons, MessageIcon) override
    {
        // Read at the moment the message appears, because the viewer may change the pointer again
        // afterwards. Without an override the normal arrow is in effect, and that is what gets
        // recorded.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shown << std::make_pair(text, cursor ? cursor->shape() : Qt::ArrowCursor);
        return MessageAnswer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    bool showConnectionParameters() override { return false; }
    QList<std::pair<QString, Qt::CursorShape>> shown;
};

// A message shown in the middle of a load must not appear under the busy pointer. One viewer finds
// no records and the other cannot connect, which covers the message after a load and the one after
// an error.
void tst_eventviewer::messagesShowTheNormalPointer()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    PointerPrompter prompts;
    auto empty = openViewer("twin", db.connectionString());
    auto broken = openViewer("twin", "sqlite:/nonexistent/events.db");
    QCOMPARE(prompts.shown.size(), 2);
    QCOMPARE(prompts.shown[0],
             std::make_pair(QStringLiteral("No records found!"), Qt::ArrowCursor));
    QVERIFY(prompts.shown[1].first.startsWith("Error occured "));
    QCOMPARE(prompts.shown[1].second, Qt::ArrowCursor);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    m_prompts = std::make_unique<test::ScriptedPrompter>();
}

// One record has a text with line breaks and the other does not; equal row heights show that the
// breaks do not make a row taller. The item keeps the inner breaks and loses just the one at the
// end.
void tst_eventviewer::rowsStayOnOneLine()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    const QString document =
        "<?xml version=\"1.0\"?>\n<Receipts>\n    <Order>1</Order>\n</Receipts>\n";
    db.fillEvents(1, 2, "LON", kToday);
    db.exec("update EVENT_LOG_TABLE set Key_information = ? where Event_id = 2", {document});
    auto viewer = openViewer("lon", db.connectionString());
    QTreeWidget* list = viewer->eventList();
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->visualItemRect(list->topLevelItem(0)).height(),
             list->visualItemRect(list->topLevelItem(1)).height());
    // The row keeps the whole text, for the report.
    QCOMPARE(list->topLevelItem(0)->text(4), document.trimmed());
}

// The columns share the width of the list exactly, at a narrow and a wide size, so no horizontal
// scroll bar appears. Date and status must show their text in full, and the remaining columns
// divide what is left.
void tst_eventviewer::columnsFitTheirTexts()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillUploads(1, 1, "FIDAWARE", kToday, "i");
    appState().interfaceName = QStringLiteral("fidaware");
    auto viewer = openViewer("fidaware", db.connectionString());
    queueSearch();
    chooseView(*viewer, "Fidaware Upload");
    QTreeWidget* list = viewer->eventList();
    for (const QSize size : {QSize(760, 420), QSize(1200, 500)}) {
        viewer->resize(size);
        QCoreApplication::processEvents();
        int sum = 0;
        for (int i = 0; i < list->columnCount(); ++i)
            sum += list->columnWidth(i);
        QCOMPARE(sum, list->viewport()->width());
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics metrics(list->font());
        const QTreeWidgetItem* row = list->topLevelItem(0);
        QCOMPARE(row->text(3), QStringLiteral("In Process"));
        for (const int column : {2, 3})
            QVERIFY2(list->columnWidth(column) > metrics.horizontalAdvance(row->text(column)),
                     qPrintable(row->text(column)));
        // The others share what is left by their widths: Error Code the most.
        QVERIFY(list->columnWidth(6) > list->columnWidth(5));
    }
    // A column the operator set keeps its width.
    list->header()->resizeSection(4, 333);
    viewer->resize(900, 450);
    QCoreApplication::processEvents();
    QCOMPARE(list->columnWidth(4), 333);
}

// Choosing the current view again opens the search dialog once more. If it is closed without a
// search, the earlier statement must stay unchanged and be run again; download 2, added in
// between, shows that it really was.
void tst_eventviewer::sameViewAgainReloadsItsStatement()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillUploads(1, 2, "ESCON", kToday);
    db.exec("insert into DOWNLOAD_TABLE (Download_Id, Interface_name, Object_Name, Data_sent, "
            "Error_Status) values (1, 'ESCON', 'Q41zCRVwhwmdItems', ?, 0)",
            {QDateTime(kToday, QTime(9, 0))});
    auto viewer = openViewer("escon", db.connectionString());
    queueSearch();
    chooseView(*viewer, "Escon Download");
    QCOMPARE(column(*viewer, 0), QStringList{"1"});
    const monitor::Statement statement = viewer->strQuery;
    db.exec("insert into DOWNLOAD_TABLE (Download_Id, Interface_name, Object_Name, Data_sent, "
            "Error_Status) values (2, 'ESCON', 'Q41zCRVwhwmdItems', ?, 0)",
            {QDateTime(kToday, QTime(10, 0))});
    // Closed without a search: the same view keeps its statement and loads it again.
    gui::queueModalHook([](QDialog& dialog) { dialog.reject(); });
    chooseView(*viewer, "Escon Download");
    QCOMPARE(viewer->strQuery, statement);
    QCOMPARE(column(*viewer, 0), (QStringList{"2", "1"}));
    QVERIFY(m_prompts->messages.isEmpty());
}

// showEventDetails and notificationMail are replaceable functions, which lets the test record the
// calls without opening a window or sending mail. The two records differ in status and in key
// information, to cover the cells that open details and those that do not.
void tst_eventviewer::doubleClickAndMailSeams()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.insert("EVENT_LOG_TABLE", {{"Event_id", 1},
                                  {"Interface_name", "TWIN"},
                                  {"Event_date", QDateTime(kToday, QTime(9, 0))},
                                  {"Event_status", 0},
                                  {"Key_information", "<K/>"},
                                  {"Error_description", "fine"}});
    db.insert("EVENT_LOG_TABLE", {{"Event_id", 2},
                                  {"Interface_name", "TWIN"},
                                  {"Event_date", QDateTime(kToday, QTime(9, 0))},
                                  {"Event_status", 1},
                                  {"Key_information", QVariant()},
                                  {"Error_description", "broken"}});
    auto viewer = openViewer("twin", db.connectionString());
    QList<std::pair<QString, int>> calls;
    viewer->showEventDetails = [&calls](const QString& id, int col) { calls.append({id, col}); };
    int mails = 0;
    viewer->notificationMail = [&mails] { ++mails; };

    QTreeWidget* list = viewer->eventList();
    // Gives a point in viewport coordinates: a few pixels inside the column and halfway down the
    // row, so it hits the cell whatever the column widths are.
    auto cellCentre = [list](int row, int col) {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        return QPoint(list->header()->sectionViewportPosition(col) + 4, rect.center().y());
    };
    // Rows: id 2 (Error, no key information), id 1 (Success).
    const auto hit = viewer->hitTestList(cellCentre(1, 7));
    QVERIFY(hit.onItem);
    QCOMPARE(hit.row, 1);
    QCOMPARE(hit.subItem, 7);
    // Two rows do not reach the bottom of the list, so this point lies on empty space and must not
    // be taken for a row.
    QVERIFY(!viewer->hitTestList(QPoint(5, list->viewport()->height() - 2)).onItem);

    auto doubleClick = [list](const QPoint& at) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &event);
    };
    // A double click opens details for key information that exists and for the error text of a
    // failed event. The error column of a Success row and a cell showing "-" must do nothing, so
    // no call is recorded up to here.
    doubleClick(cellCentre(1, 7)); // Success row
    doubleClick(cellCentre(0, 4)); // "-"
    QVERIFY(calls.isEmpty());
    doubleClick(cellCentre(1, 4));
    doubleClick(cellCentre(0, 7));
    QCOMPARE(calls, (QList<std::pair<QString, int>>{{"1", 4}, {"2", 7}}));

    click(*viewer, "cmdNotifyMail");
    QCOMPARE(mails, 1);
}

// The main window creates the viewer itself, so the login interface and the connection lookup have
// to be in place before the menu entry is triggered.
void tst_eventviewer::menuOpensTheViewerAsAChild()
{
    test::EventDb db;
    QVERIFY2(db.isReady(), qPrintable(db.errorText()));
    db.fillEvents(1, 2, "TWIN", kToday);
    appState().interfaceName = QStringLiteral("twin");
    const QString connection = db.connectionString();
    frmEventViewer::setConnectionLookup([connection] { return connection; });
    gui::mdiBoiList window;
    window.resize(800, 533); // as start-up makes it: room for every column's header
    window.show();
    window.entry("mnuEvenView")->trigger();
    QMdiSubWindow* child = gui::activeChild();
    QVERIFY(child);
    auto* viewer = qobject_cast<frmEventViewer*>(child->widget());
    QVERIFY(viewer);
    QCOMPARE(child->windowTitle(), QStringLiteral("Event Viewer"));
    // As large as the main window has room for, caption in sight.
    const QRect area = window.mdiArea()->viewport()->rect();
    QVERIFY(area.contains(child->geometry()));
    QVERIFY(child->height() > area.height() * 3 / 4);
    QCoreApplication::processEvents();
    QCOMPARE(viewer->eventList()->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(column(*viewer, 0), (QStringList{"2", "1"}));
    // Opening it again replaces the open viewer.
    window.entry("mnuEvenView")->trigger();
    // The replaced viewer is removed by a deferred delete, which processEvents may leave pending
    // at this level. Sending those events here makes the count of windows below exact.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
    QVERIFY(m_prompts->messages.isEmpty());
}

// Takes the connection string the way the running program does, from the configuration read
// through the broker, where the other tests put a fixed one in its place.
void tst_eventviewer::connectionStringFromTheBrokerConfiguration()
{
    test::DevBroker broker;
    QVERIFY2(broker.isRunning(), qPrintable(broker.errorText()));
    broker.applyToState();
    appState().interfaceName = QStringLiteral("twin");
    // The seeded finance configuration names STATE/events.db in its DSN element.
    const QString path = broker.stateDir() + QStringLiteral("/events.db");
    {
        QFile file(path);
        // Creates the file when it is missing and leaves an existing one as it is. The block
        // closes it before the database connection opens the same path.
        QVERIFY(file.exists() || file.open(QIODevice::WriteOnly));
    }
    {
        monitor::EventConnection connection;
        connection.open(QStringLiteral("sqlite:") + path);
        monitor::createEventSchema(connection);
        // Removes events that the file may already hold, so that 77 is the single row to expect.
        connection.execute({"delete from EVENT_LOG_TABLE", {}});
        connection.execute({"insert into EVENT_LOG_TABLE (Event_id, Interface_name, Event_date, "
                            "Event_status) values (77, 'TWIN', ?, 0)",
                            {QDateTime(kToday, QTime(8, 0))}});
    }
    // An empty function removes the lookup left by earlier tests, and the viewer goes back to
    // asking the broker. Without this line the string of an earlier test would be used.
    frmEventViewer::setConnectionLookup({});
    frmEventViewer viewer;
    QCOMPARE(viewer.strConnString, QStringLiteral("sqlite:") + path);
    QCOMPARE(column(viewer, 0), QStringList{"77"});
    // Shows that the configuration was really read through the broker; the right path alone would
    // not tell where it came from.
    QVERIFY(broker.statements().contains(
        QStringLiteral("\\CRVFinance\\GlobalScripts\\readConfigFile.run(2)")));
    QVERIFY(m_prompts->messages.isEmpty());
}

// Supplies the program's main function for this test class. The class is declared in a .cpp file,
// so moc's output has to be included at the end of that same file.
KESTRO_GUI_TEST_MAIN(tst_eventviewer)
#include "tst_eventviewer.moc"
